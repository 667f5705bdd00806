#pragma once

// FGeometryScriptMeshSelection: the script-side record of a selection of one mesh's vertices,
// triangles or polygroups, kept in the order the elements were added, and its conversion into a
// list of element indices against a mesh.

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class UEnum;
class UScriptStruct;

#include <vector>

namespace UE::Geometry
{
class FDynamicMesh3;
}

enum class EGeometryScriptMeshSelectionType : uint8
{
    Vertices = 0,
    Triangles = 1,
    Polygroups = 2,
};
DECLARE_ENUM(EGeometryScriptMeshSelectionType);

/** What kind of indices a conversion should produce; Any keeps the selection's own kind. */
enum class EGeometryScriptIndexType : uint8
{
    Any = 0,
    Vertex = 1,
    Triangle = 2,
    PolygroupID = 3,
};
DECLARE_ENUM(EGeometryScriptIndexType);

struct FGeometryScriptMeshSelection
{
    STRUCT_BODY(FGeometryScriptMeshSelection)

    /** Replaces the selection by Indices of the given kind (duplicates dropped, first kept). */
    void SetIndices(EGeometryScriptMeshSelectionType Type, const std::vector<int32>& Indices);
    EGeometryScriptMeshSelectionType GetSelectionType() const { return SelectionType; }
    int32 Num() const { return int32(Elements.size()); }
    bool IsEmpty() const { return Elements.empty(); }

    /** The selected indices in selection order, keeping only those the mesh has (live vertices or
        triangles, polygroups some triangle carries). IndexType must be Any or match the selection's
        kind; otherwise the list is empty. OutIndexType receives the kind of the indices. */
    void ConvertToMeshIndexArray(const UE::Geometry::FDynamicMesh3& Mesh, std::vector<int32>& IndexListOut,
                                 EGeometryScriptIndexType& OutIndexType,
                                 EGeometryScriptIndexType IndexType = EGeometryScriptIndexType::Any) const;

private:
    EGeometryScriptMeshSelectionType SelectionType = EGeometryScriptMeshSelectionType::Triangles;
    std::vector<int32> Elements;
};
