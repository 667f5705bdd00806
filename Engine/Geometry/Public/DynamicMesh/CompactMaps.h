// FCompactMaps: where each old vertex and triangle id went when a mesh was compacted (-1: removed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace UE::Geometry
{
struct FCompactMaps
{
    // Indexed by old id; -1 for ids that were free.
    std::vector<int32_t> MapV;
    std::vector<int32_t> MapT;
    // When false, CompactInPlace/CompactCopy leave the triangle map empty.
    bool bKeepTriangleMap = true;

    void Reset()
    {
        MapV.clear();
        MapT.clear();
    }
    int32_t GetVertexMapping(int32_t OldID) const { return OldID >= 0 && OldID < int32_t(MapV.size()) ? MapV[size_t(OldID)] : -1; }
    int32_t GetTriangleMapping(int32_t OldID) const { return OldID >= 0 && OldID < int32_t(MapT.size()) ? MapT[size_t(OldID)] : -1; }
    bool VertexMapIsSet() const { return !MapV.empty(); }
    bool TriangleMapIsSet() const { return !MapT.empty(); }
};
} // namespace UE::Geometry
