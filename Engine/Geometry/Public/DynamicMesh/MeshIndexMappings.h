// FMeshIndexMappings: where the vertices, triangles, groups and attribute elements of a source mesh
// went when they were appended to another mesh (-1: not appended).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace UE::Geometry
{
// Records old-to-new ids in one array per kind of element, plus one per UV or normal layer, and in
// a hash map for groups. Setters grow the arrays as needed and getters answer -1 for whatever was
// not recorded, so a caller can test an id before appending it and store the result afterwards.
class FDynamicMesh3;

class FMeshIndexMappings
{
public:
    // Sizes the maps for a source mesh (every entry -1).
    void Initialize(const FDynamicMesh3* SourceMesh);
    void Reset();

    int32_t GetNewVertex(int32_t OldID) const { return Lookup(VertexMap, OldID); }
    int32_t GetNewTriangle(int32_t OldID) const { return Lookup(TriangleMap, OldID); }
    int32_t GetNewGroup(int32_t OldID) const
    {
        const auto Found = GroupMap.find(OldID);
        return Found == GroupMap.end() ? -1 : Found->second;
    }
    // The cast turns a negative Layer into a huge value, so one comparison rejects both negative
    // and too large layers.
    int32_t GetNewUV(int32_t Layer, int32_t OldID) const { return size_t(Layer) < UVMaps.size() ? Lookup(UVMaps[size_t(Layer)], OldID) : -1; }
    int32_t GetNewNormal(int32_t Layer, int32_t OldID) const
    {
        return size_t(Layer) < NormalMaps.size() ? Lookup(NormalMaps[size_t(Layer)], OldID) : -1;
    }
    int32_t GetNewColor(int32_t OldID) const { return Lookup(ColorMap, OldID); }
    bool ContainsVertex(int32_t OldID) const { return GetNewVertex(OldID) >= 0; }
    bool ContainsTriangle(int32_t OldID) const { return GetNewTriangle(OldID) >= 0; }
    // Tests for the key alone, so a group stored with -1 still counts as contained, unlike a
    // vertex or triangle stored with -1.
    bool ContainsGroup(int32_t OldID) const { return GroupMap.count(OldID) != 0; }

    void SetVertex(int32_t OldID, int32_t NewID) { Store(VertexMap, OldID, NewID); }
    void SetTriangle(int32_t OldID, int32_t NewID) { Store(TriangleMap, OldID, NewID); }
    void SetGroup(int32_t OldID, int32_t NewID) { GroupMap[OldID] = NewID; }
    void SetUV(int32_t Layer, int32_t OldID, int32_t NewID);
    void SetNormal(int32_t Layer, int32_t OldID, int32_t NewID);
    void SetColor(int32_t OldID, int32_t NewID) { Store(ColorMap, OldID, NewID); }

private:
    static int32_t Lookup(const std::vector<int32_t>& Map, int32_t OldID) { return OldID >= 0 && size_t(OldID) < Map.size() ? Map[size_t(OldID)] : -1; }
    static void Store(std::vector<int32_t>& Map, int32_t OldID, int32_t NewID)
    {
        if (OldID < 0) return;
        // New slots start at -1 so that skipped ids still read as unmapped: storing id 4 in a map
        // of 2 entries grows it to 5 and leaves 2 and 3 at -1.
        if (size_t(OldID) >= Map.size()) Map.resize(size_t(OldID) + 1, -1);
        Map[size_t(OldID)] = NewID;
    }

    std::vector<int32_t> VertexMap, TriangleMap, ColorMap;
    std::vector<std::vector<int32_t>> UVMaps, NormalMaps;
    std::unordered_map<int32_t, int32_t> GroupMap;
};
} // namespace UE::Geometry
