// Attribute values of fill triangles (see HoleFillAttributes.h).
#include "HoleFillAttributes.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"

#include <unordered_map>

namespace UE::Geometry
{
namespace
{
// For each border vertex, the element its outside triangle uses there (the triangle of the border
// edge leaving the vertex); -1 when that triangle is unset in the overlay.
template <typename OverlayType>
std::unordered_map<int32_t, int32_t> BorderElements(const FDynamicMesh3& Mesh, const FEdgeLoop& Loop, const OverlayType& Overlay)
{
    // Keyed by vertex id, so fill triangles can look up their corners directly.
    std::unordered_map<int32_t, int32_t> Elements;
    for (int32_t I = 0; I < Loop.GetEdgeCount(); ++I)
    {
        // Slot A of a border edge is read as the triangle outside the hole, even though the fill
        // triangles are already in the mesh.
        const int32_t Outside = Mesh.GetEdgeT(Loop.Edges[size_t(I)]).A;
        const int32_t V = Loop.Vertices[size_t(I)];
        // If a vertex occurs twice in the loop, emplace keeps the element found first.
        Elements.emplace(V, Overlay.GetElementIDAtVertex(Outside, V));
    }
    return Elements;
}

template <typename OverlayType>
void CarryBorderElements(const FDynamicMesh3& Mesh, const FEdgeLoop& Loop, const std::vector<int32_t>& FillTriangles,
                         const std::vector<int32_t>& InteriorVertices, OverlayType& Overlay, int32_t ElementSize)
{
    std::unordered_map<int32_t, int32_t> Elements = BorderElements(Mesh, Loop, Overlay);
    std::vector<float> Average(size_t(ElementSize), 0.0f);
    for (const auto& [V, E] : Elements)
    {
        // Returns before anything is appended or set, so the overlay is never left half filled.
        if (E < 0) return; // the border is not fully set: the fill stays unset too
        const float* Data = Overlay.GetElementData(E);
        // Each value is divided as it is added: four border elements with U values 0, 0, 1 and 1
        // give 0.5.
        for (int32_t C = 0; C < ElementSize; ++C) Average[size_t(C)] += Data[C] / float(Elements.size());
    }
    // Must follow the averaging, which divides by the number of border entries. Every interior
    // vertex gets an element of its own, so that UpdateFillNormals can later give each a different
    // normal.
    for (const int32_t V : InteriorVertices) Elements[V] = Overlay.AppendElement(Average.data());
    for (const int32_t T : FillTriangles)
    {
        const FIndex3i Tri = Mesh.GetTriangle(T);
        const auto A = Elements.find(Tri.A), B = Elements.find(Tri.B), C = Elements.find(Tri.C);
        // A triangle with a corner that is neither on the border nor listed as interior is left as
        // it was.
        if (A == Elements.end() || B == Elements.end() || C == Elements.end()) continue;
        Overlay.SetTriangle(T, FIndex3i(A->second, B->second, C->second));
    }
}
} // namespace

void SetFillAttributes(FDynamicMesh3& Mesh, const FEdgeLoop& Loop, const std::vector<int32_t>& FillTriangles,
                       const std::vector<int32_t>& InteriorVertices, int32_t GroupID, bool bFlatNormals, const FVector3d& FlatNormal)
{
    // A negative GroupID leaves the groups untouched.
    if (Mesh.HasTriangleGroups() && GroupID >= 0)
        for (const int32_t T : FillTriangles) Mesh.SetTriangleGroup(T, GroupID);
    FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    if (!Attributes || Loop.Edges.empty()) return;
    // The triangle outside the first border edge supplies the material for the whole fill, even
    // where the border touches several materials.
    const int32_t Neighbour = Mesh.GetEdgeT(Loop.Edges[0]).A;
    if (Attributes->HasMaterialID())
        for (const int32_t T : FillTriangles) Attributes->GetMaterialID()->SetValue(T, Attributes->GetMaterialID()->GetValue(Neighbour));
    for (int32_t L = 0; L < Attributes->NumUVLayers(); ++L) CarryBorderElements(Mesh, Loop, FillTriangles, InteriorVertices, *Attributes->GetUVLayer(L), 2);
    if (Attributes->HasPrimaryColors()) CarryBorderElements(Mesh, Loop, FillTriangles, InteriorVertices, *Attributes->PrimaryColors(), 4);
    FDynamicMeshNormalOverlay* Normals = Attributes->PrimaryNormals();
    if (!Normals) return;
    if (bFlatNormals)
    {
        // One element per fill vertex, all holding the fill plane's normal: the fill shades flat.
        std::unordered_map<int32_t, int32_t> Elements;
        const FVector3f N(FlatNormal);
        for (const int32_t T : FillTriangles)
        {
            const FIndex3i Tri = Mesh.GetTriangle(T);
            FIndex3i TriElements;
            for (int32_t J = 0; J < 3; ++J)
            {
                auto Found = Elements.find(Tri[J]);
                // Fill triangles share elements with each other but not with the surface outside,
                // which gives a hard shading edge along the border.
                if (Found == Elements.end()) Found = Elements.emplace(Tri[J], Normals->AppendElement(N)).first;
                TriElements[J] = Found->second;
            }
            Normals->SetTriangle(T, TriElements);
        }
        return;
    }
    CarryBorderElements(Mesh, Loop, FillTriangles, InteriorVertices, *Normals, 3);
    // The averaged border normals were only starting values; the interior ones are now computed
    // from the fill's shape, while the border's elements keep theirs.
    UpdateFillNormals(Mesh, InteriorVertices);
}

// Can be called again whenever the vertices have moved, as it only overwrites existing elements.
void UpdateFillNormals(FDynamicMesh3& Mesh, const std::vector<int32_t>& InteriorVertices)
{
    FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    FDynamicMeshNormalOverlay* Normals = Attributes ? Attributes->PrimaryNormals() : nullptr;
    if (!Normals) return;
    std::vector<int32_t> Elements;
    for (const int32_t V : InteriorVertices)
    {
        // Skips ids that no longer name a vertex.
        if (!Mesh.IsVertex(V)) continue;
        Normals->GetVertexElements(V, Elements);
        for (const int32_t E : Elements) Normals->SetElement(E, FVector3f(FMeshNormals::ComputeOverlayNormal(Mesh, Normals, E)));
    }
}
} // namespace UE::Geometry
