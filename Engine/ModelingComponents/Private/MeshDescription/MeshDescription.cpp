/*
 * Converts between the dynamic mesh, whose normals, UVs and colours live in shared overlay
 * elements, and the flat mesh description, whose triangles carry their own corner values. On the
 * way out, vertex ids are packed into consecutive indices and each triangle's corner values are
 * copied into it. On the way back, description indices serve directly as vertex ids, triangles the
 * mesh refuses for their neighbourhood get vertices of their own, and each corner receives its own
 * overlay element. A round trip therefore does not restore shared elements.
 */
#include "MeshDescription/MeshDescription.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <unordered_map>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

// Only geometry is dropped: the bHas flags and bAttributesRegistered keep their values, and a
// caller that refills the description must set them itself, as Convert does for the three bHas
// flags.
void FMeshDescription::Empty()
{
    VertexPositions.clear();
    Triangles.clear();
}

// Registering only raises flags. There is nothing to allocate, because the corner values are
// stored inside each triangle.
void FStaticMeshAttributes::Register()
{
    Description.bHasNormals = true;
    Description.bHasUVs = true;
    Description.bHasColors = true;
    Description.bAttributesRegistered = true;
}

void FDynamicMeshToMeshDescription::Convert(const FDynamicMesh3& Mesh, FMeshDescription& Out, bool) const
{
    Out.Empty();
    // Vertex ids can have gaps, so the table is sized by the id bound and not by the count. With
    // ids 0, 2 and 5 it has six entries, mapping them to 0, 1 and 2 and leaving -1 in the gaps.
    std::vector<int32> VertexMap(static_cast<size_t>(Mesh.MaxVertexID()), -1);
    Out.VertexPositions.reserve(static_cast<size_t>(Mesh.VertexCount()));
    for (const int32 VertexID : Mesh.VertexIndicesItr())
    {
        // Read before the push, the count is the index the new position is about to receive.
        VertexMap[static_cast<size_t>(VertexID)] = Out.Vertices();
        Out.VertexPositions.push_back(FVector3f(Mesh.GetVertex(VertexID)));
    }
    const auto* Attributes = Mesh.HasAttributes() ? Mesh.Attributes() : nullptr;
    const auto* Normals = Attributes ? Attributes->PrimaryNormals() : nullptr;
    const auto* UVs = Attributes ? Attributes->PrimaryUV() : nullptr;
    const auto* Colors = Attributes ? Attributes->PrimaryColors() : nullptr;
    const auto* MaterialIDs = Attributes ? Attributes->GetMaterialID() : nullptr;
    // The flags say that an overlay exists, not that every triangle has values in it. A triangle
    // unset in an overlay keeps the default corner values.
    Out.bHasNormals = Normals != nullptr;
    Out.bHasUVs = UVs != nullptr;
    Out.bHasColors = Colors != nullptr;
    Out.Triangles.reserve(static_cast<size_t>(Mesh.TriangleCount()));
    for (const int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
        FMeshDescriptionTriangle& Corner = Out.Triangles.emplace_back();
        for (int32 j = 0; j < 3; ++j)
        {
            Corner.VertexIDs[static_cast<size_t>(j)] = VertexMap[static_cast<size_t>(Tri[j])];
        }
        if (Normals && Normals->IsSetTriangle(TriangleID))
        {
            Normals->GetTriElements(TriangleID, Corner.Normals[0], Corner.Normals[1], Corner.Normals[2]);
        }
        if (UVs && UVs->IsSetTriangle(TriangleID))
        {
            UVs->GetTriElements(TriangleID, Corner.UVs[0], Corner.UVs[1], Corner.UVs[2]);
        }
        if (Colors && Colors->IsSetTriangle(TriangleID))
        {
            Colors->GetTriElements(TriangleID, Corner.Colors[0], Corner.Colors[1], Corner.Colors[2]);
        }
        Corner.PolygonGroupID = MaterialIDs ? MaterialIDs->GetValue(TriangleID) : 0;
        Corner.PolygroupID = Mesh.GetTriangleGroup(TriangleID);
    }
}

namespace
{
/** Appends the triangle, giving it fresh vertices when the mesh refuses it for its neighbourhood. */
int32 AppendTriangleOrSplit(FDynamicMesh3& Mesh, const FIndex3i& Tri, int32 Group)
{
    const int32 TriangleID = Mesh.AppendTriangle(Tri, Group);
    // Other failures are returned unchanged as negative ids, since fresh vertices would not cure
    // them; Convert skips those triangles.
    if (TriangleID != FDynamicMesh3::NonManifoldID && TriangleID != FDynamicMesh3::DuplicateTriangleID)
    {
        return TriangleID;
    }
    // The copies keep the positions but touch no existing edge, so the second attempt cannot clash
    // with neighbours. If edge 3-4 already has two triangles, a third one over 3, 4 and 9 is
    // rebuilt on three new vertices, and the mesh ends up with more vertices than the description.
    const FIndex3i Copies(Mesh.AppendVertex(Mesh.GetVertex(Tri.A)), Mesh.AppendVertex(Mesh.GetVertex(Tri.B)),
                          Mesh.AppendVertex(Mesh.GetVertex(Tri.C)));
    return Mesh.AppendTriangle(Copies, Group);
}

template <typename OverlayType, typename ValueType>
void SetCornerElements(OverlayType* Overlay, int32 TriangleID, const std::array<ValueType, 3>& Values)
{
    if (!Overlay)
    {
        return;
    }
    // Three new elements are added for each triangle, even where neighbours hold equal values, so
    // every edge becomes a seam in the overlay.
    const FIndex3i Elements(Overlay->AppendElement(Values[0]), Overlay->AppendElement(Values[1]),
                            Overlay->AppendElement(Values[2]));
    Overlay->SetTriangle(TriangleID, Elements);
}
}

// A null description still yields a usable empty mesh, with groups, attributes and material ids
// enabled.
void FMeshDescriptionToDynamicMesh::Convert(const FMeshDescription* Description, FDynamicMesh3& Out, bool) const
{
    Out = FDynamicMesh3();
    Out.EnableTriangleGroups();
    Out.EnableAttributes();
    auto* Attributes = Out.Attributes();
    Attributes->EnableMaterialID();
    if (!Description)
    {
        return;
    }
    // The colour overlay has to be enabled before PrimaryColors is read below, otherwise there
    // would be no overlay to fill.
    if (Description->bHasColors)
    {
        Attributes->EnablePrimaryColors();
    }
    auto* Normals = Description->bHasNormals ? Attributes->PrimaryNormals() : nullptr;
    auto* UVs = Description->bHasUVs ? Attributes->PrimaryUV() : nullptr;
    auto* Colors = Description->bHasColors ? Attributes->PrimaryColors() : nullptr;
    for (const FVector3f& Position : Description->VertexPositions)
    {
        // The mesh starts empty, so each position's vertex id equals its index in the description.
        // Vertices added later by splits come after all of these and disturb no index.
        Out.AppendVertex(FVector3d(Position));
    }
    const int64 NumVertices = Description->Vertices();
    for (const FMeshDescriptionTriangle& Corner : Description->Triangles)
    {
        const FIndex3i Tri(Corner.VertexIDs[0], Corner.VertexIDs[1], Corner.VertexIDs[2]);
        if (Tri.A < 0 || Tri.B < 0 || Tri.C < 0 || Tri.A >= NumVertices || Tri.B >= NumVertices || Tri.C >= NumVertices)
        {
            continue;
        }
        const int32 TriangleID = AppendTriangleOrSplit(Out, Tri, Corner.PolygroupID);
        if (TriangleID < 0)
        {
            continue;
        }
        SetCornerElements(Normals, TriangleID, Corner.Normals);
        SetCornerElements(UVs, TriangleID, Corner.UVs);
        SetCornerElements(Colors, TriangleID, Corner.Colors);
        Attributes->GetMaterialID()->SetValue(TriangleID, Corner.PolygonGroupID);
    }
}
