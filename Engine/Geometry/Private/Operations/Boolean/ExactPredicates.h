// Exact orientation predicates for the boolean: the sign of a 2D or 3D orientation determinant of
// double coordinates, always right. A floating-point filter answers almost every call; only when its
// error bound cannot settle the sign is the determinant evaluated exactly with floating-point
// expansions. Every topological decision of the intersection and of the cut triangulation goes through
// these, so that the same four points always give the same answer, whichever pair of triangles asks.
#pragma once

#include "Math/Vector.h"
#include "Math/Vector2D.h"

namespace UE::Geometry::BooleanPredicates
{
// Sign (-1, 0, 1) of det[B - A, C - A]: positive when A, B, C turn counter-clockwise.
int Orient2D(const FVector2d& A, const FVector2d& B, const FVector2d& C);
// Orient2D of the points projected along Axis (0, 1 or 2), i.e. using the two other coordinates in
// cyclic order (Axis 2 keeps X, Y; Axis 0 keeps Y, Z; Axis 1 keeps Z, X).
int Orient2DProjected(const FVector3d& A, const FVector3d& B, const FVector3d& C, int Axis);
// Sign of det[B - A, C - A, D - A] = ((B - A) x (C - A)) . (D - A): positive when D lies on the side
// that the normal of the triangle A, B, C (right-hand rule) points to.
int Orient3D(const FVector3d& A, const FVector3d& B, const FVector3d& C, const FVector3d& D);
} // namespace UE::Geometry::BooleanPredicates
