// Triangulations of one hole's border loop without new vertices. Input: the loop's positions in
// loop order (the mesh's triangles wind each border edge i -> i + 1). Output: triangles as indices
// into the loop, already wound as fill triangles (each border edge used the other way round).
// Each returns false when it cannot triangulate the loop; the caller then tries another way.
#pragma once

#include "Math/IndexTypes.h"
#include "Math/Vector.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
// The unit normal of the loop's best-fit plane (Newell's method). Its sense is not the fill's facing
// on every mesh: callers that shade or compare by it orient it first.
FVector3d LoopPlaneNormal(const std::vector<FVector3d>& Loop);
// Ear clipping of the loop projected to its best-fit plane.
bool TriangulateByEarClipping(const std::vector<FVector3d>& Loop, std::vector<FIndex3i>& TrianglesOut);
// Ear clipping followed by Delaunay edge flips in the best-fit plane: the constrained Delaunay
// triangulation of the projected loop.
bool TriangulatePlanarDelaunay(const std::vector<FVector3d>& Loop, std::vector<FIndex3i>& TrianglesOut);
// True when the loop, projected to its best-fit plane, is a simple polygon (no two of its edges
// cross or touch beyond their shared corners) and the surface along every border edge, whose
// triangle normals OutsideNormals[i] gives, faces one side of the plane: the hole then opens over a
// height field of that plane, and a planar triangulation is a sound start for a fill over it.
bool OpensOverItsPlane(const std::vector<FVector3d>& Loop, const std::vector<FVector3d>& OutsideNormals);
// The triangulation whose largest dihedral angle (between fill triangles, and with the mesh across the
// border, whose triangle normals OutsideNormals[i] gives per border edge) is least, then its area.
// Cubic in the loop length: refused above MaxMinimalFillVertices.
constexpr int32_t MaxMinimalFillVertices = 400;
bool TriangulateMinimal(const std::vector<FVector3d>& Loop, const std::vector<FVector3d>& OutsideNormals, std::vector<FIndex3i>& TrianglesOut);
} // namespace UE::Geometry
