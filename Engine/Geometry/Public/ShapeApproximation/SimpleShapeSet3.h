// FSimpleShapeSet3d: the simple collision shapes of a component, in its local space. Only convex
// shapes are kept: each is a closed convex mesh.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

namespace UE::Geometry
{
struct FConvexShape3d
{
    FDynamicMesh3 Mesh;
};

struct FSimpleShapeSet3d
{
    std::vector<FConvexShape3d> Convexes;
};
} // namespace UE::Geometry
