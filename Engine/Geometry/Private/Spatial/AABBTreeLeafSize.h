// The AABB tree's leaf size: the most triangles a build files in one regular leaf, and so the run of
// slots a refit gives each leaf it makes, so refitted leaves are laid out as the built ones are.
#pragma once

#include <cstdint>

namespace UE::Geometry::AABBTreeLeafSize
{
constexpr int32_t MaxLeafSize = 4;
} // namespace UE::Geometry::AABBTreeLeafSize
