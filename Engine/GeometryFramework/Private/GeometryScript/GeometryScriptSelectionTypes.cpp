// The script mesh selection; see GeometryScriptSelectionTypes.h.

#include "GeometryScript/GeometryScriptSelectionTypes.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "UObject/Reflection.h"

#include <unordered_set>

// Stores a selection as one kind plus a list of distinct indices, and later filters that list
// against a mesh. SetIndices looks at no mesh, so indices the mesh lacks stay in the list until
// ConvertToMeshIndexArray leaves them out of its output. The conversion does not alter the
// selection, so one selection can be converted against several meshes.
IMPLEMENT_ENUM(EGeometryScriptMeshSelectionType, "GeometryScriptingCore", Vertices, Triangles, Polygroups)
IMPLEMENT_ENUM(EGeometryScriptIndexType, "GeometryScriptingCore", Any, Vertex, Triangle, PolygroupID)

BEGIN_STRUCT(FGeometryScriptMeshSelection, "GeometryScriptingCore")
END_STRUCT()

namespace
{
EGeometryScriptIndexType IndexTypeOf(EGeometryScriptMeshSelectionType Type)
{
    switch (Type)
    {
    case EGeometryScriptMeshSelectionType::Vertices: return EGeometryScriptIndexType::Vertex;
    case EGeometryScriptMeshSelectionType::Triangles: return EGeometryScriptIndexType::Triangle;
    case EGeometryScriptMeshSelectionType::Polygroups: return EGeometryScriptIndexType::PolygroupID;
    }
    // Reached only when Type holds a value outside the three enumerators, such as one cast from an
    // integer.
    return EGeometryScriptIndexType::Any;
}
} // namespace

void FGeometryScriptMeshSelection::SetIndices(EGeometryScriptMeshSelectionType Type, const std::vector<int32>& Indices)
{
    SelectionType = Type;
    Elements.clear();
    std::unordered_set<int32> Seen;
    for (int32 Index : Indices)
    {
        // The set only tests membership while the vector keeps the order: {5, 2, 5} is stored as
        // 5, 2.
        if (Seen.insert(Index).second)
            Elements.push_back(Index);
    }
}

void FGeometryScriptMeshSelection::ConvertToMeshIndexArray(const UE::Geometry::FDynamicMesh3& Mesh, std::vector<int32>& IndexListOut,
                                                           EGeometryScriptIndexType& OutIndexType,
                                                           EGeometryScriptIndexType IndexType) const
{
    IndexListOut.clear();
    OutIndexType = IndexTypeOf(SelectionType);
    // The kind is already written by now, so asking a Triangles selection for Vertex yields an
    // empty list with OutIndexType set to Triangle.
    if (IndexType != EGeometryScriptIndexType::Any && IndexType != OutIndexType)
        return;
    std::unordered_set<int32> Groups;
    // Group ids are gathered in one pass over the triangles, so each element below costs a set
    // lookup instead of a mesh scan.
    if (SelectionType == EGeometryScriptMeshSelectionType::Polygroups)
    {
        for (int32 Triangle : Mesh.TriangleIndicesItr())
            Groups.insert(Mesh.GetTriangleGroup(Triangle));
    }
    for (int32 Element : Elements)
    {
        const bool bPresent = SelectionType == EGeometryScriptMeshSelectionType::Vertices    ? Mesh.IsVertex(Element)
                              : SelectionType == EGeometryScriptMeshSelectionType::Triangles ? Mesh.IsTriangle(Element)
                                                                                             : Groups.count(Element) > 0;
        if (bPresent)
            IndexListOut.push_back(Element);
    }
}
