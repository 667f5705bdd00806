// TDynamicMeshScalarTriangleAttribute: one value per triangle (material ids, polygroup layers),
// kept in step with the mesh's triangle ids. New triangles get the attribute's default value.
#pragma once

#include "DynamicMesh/CompactMaps.h"
#include "DynamicMesh/MeshResult.h"
#include "UObject/Name.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace UE::Geometry
{
// Holds one scalar per triangle in an array indexed by triangle id. SetValue grows the array on
// demand and ids past its end read as the default, so it may be shorter than the mesh's id range.
// The edit hooks go through GetValue and SetValue, while CompactCopy and RemapTriangles rebuild
// the whole array through RemapFrom.
class FDynamicMesh3;

template <typename ValueType> class TDynamicMeshScalarTriangleAttribute
{
public:
    TDynamicMeshScalarTriangleAttribute() = default;
    explicit TDynamicMeshScalarTriangleAttribute(FDynamicMesh3* InParentMesh, ValueType InDefaultValue = ValueType())
        : ParentMesh(InParentMesh), DefaultValue(InDefaultValue)
    {
    }

    FDynamicMesh3* GetParentMesh() { return ParentMesh; }
    const FDynamicMesh3* GetParentMesh() const { return ParentMesh; }
    void SetParentMesh(FDynamicMesh3* InParentMesh) { ParentMesh = InParentMesh; }
    FName GetName() const { return Name; }
    void SetName(FName InName) { Name = InName; }
    ValueType GetDefaultValue() const { return DefaultValue; }

    // Sizes the attribute for MaxTriangleID triangles, all set to Value.
    void Initialize(int32_t MaxTriangleID, ValueType Value)
    {
        // DefaultValue stays as it was, so triangles added later get the default and not Value.
        Values.assign(size_t(MaxTriangleID), Value);
    }
    // Callers pass a triangle id of the parent mesh.
    ValueType GetValue(int32_t TriangleID) const { return size_t(TriangleID) < Values.size() ? Values[size_t(TriangleID)] : DefaultValue; }
    void SetValue(int32_t TriangleID, ValueType Value)
    {
        // Growing fills the gap with the default: with 2 values stored, setting id 5 makes 6
        // entries, and ids 2 to 4 hold DefaultValue.
        if (size_t(TriangleID) >= Values.size()) Values.resize(size_t(TriangleID) + 1, DefaultValue);
        Values[size_t(TriangleID)] = Value;
    }
    const std::vector<ValueType>& GetValues() const { return Values; }

    void Copy(const TDynamicMeshScalarTriangleAttribute& Other)
    {
        // ParentMesh is not copied, so this attribute stays bound to its own mesh.
        Values = Other.Values;
        DefaultValue = Other.DefaultValue;
        Name = Other.Name;
    }
    void CompactCopy(const FCompactMaps& Maps, const TDynamicMeshScalarTriangleAttribute& Other)
    {
        DefaultValue = Other.DefaultValue;
        Name = Other.Name;
        RemapFrom(Other.Values, Maps.MapT);
    }
    void RemapTriangles(const std::vector<int32_t>& MapT)
    {
        // RemapFrom overwrites Values before it reads its source, so the old values must be moved
        // out first.
        const std::vector<ValueType> Old = std::move(Values);
        RemapFrom(Old, MapT);
    }

    // Hooks the mesh calls as it changes.
    void OnNewTriangle(int32_t TriangleID) { SetValue(TriangleID, DefaultValue); }
    void OnSplitEdge(const FEdgeSplitInfo& Info)
    {
        SetValue(Info.NewTriangles.A, GetValue(Info.OriginalTriangles.A));
        // A negative B means the split has no second new triangle to fill.
        if (Info.NewTriangles.B >= 0) SetValue(Info.NewTriangles.B, GetValue(Info.OriginalTriangles.B));
    }
    void OnPokeTriangle(const FPokeTriangleInfo& Info)
    {
        const ValueType V = GetValue(Info.OriginalTriangle);
        SetValue(Info.NewTriangles.A, V);
        SetValue(Info.NewTriangles.B, V);
    }

private:
    void RemapFrom(const std::vector<ValueType>& Source, const std::vector<int32_t>& MapT)
    {
        // The new size is one past the largest mapped id: MapT {0, -1, 1} gives 2 entries, with
        // old 0 kept at 0, old 1 dropped and old 2 moved to 1.
        int32_t NewCount = 0;
        for (int32_t NewID : MapT) NewCount = NewID >= NewCount ? NewID + 1 : NewCount;
        Values.assign(size_t(NewCount), DefaultValue);
        // Source may be shorter than MapT; triangles beyond its end keep the default assigned
        // above.
        for (size_t Old = 0; Old < MapT.size() && Old < Source.size(); ++Old)
        {
            if (MapT[Old] >= 0) Values[size_t(MapT[Old])] = Source[Old];
        }
    }

    FDynamicMesh3* ParentMesh = nullptr;
    ValueType DefaultValue = ValueType();
    FName Name;
    std::vector<ValueType> Values;
};

using FDynamicMeshMaterialAttribute = TDynamicMeshScalarTriangleAttribute<int32_t>;
using FDynamicMeshPolygroupAttribute = TDynamicMeshScalarTriangleAttribute<int32_t>;
} // namespace UE::Geometry
