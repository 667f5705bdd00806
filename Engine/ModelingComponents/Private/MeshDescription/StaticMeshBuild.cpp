// The static-mesh build: each description's triangles are appended to one render mesh, their corner
// values welded per vertex, and the result handed to the asset in one step.
#include "MeshDescription/StaticMeshBuild.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"

#include <algorithm>
#include <array>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

namespace
{
/** One overlay's elements per vertex, shared by the corners whose values are equal. */
template <typename OverlayType, typename ValueType>
class FSharedCornerElements
{
public:
    explicit FSharedCornerElements(OverlayType* InOverlay) : Overlay(InOverlay) {}

    // Returns the element already made for an exactly equal value at this vertex, or appends one.
    // At a cube corner with flat normals this gives three elements, one per face, while two
    // triangles of the same face share theirs. Values that differ even slightly stay apart.
    int32 Find(int32 Vertex, const ValueType& Value)
    {
        // The table grows on demand, because splitting a triangle adds vertices while the build is
        // running. Vertex must not be negative, as the cast would turn it into a huge index.
        if (size_t(Vertex) >= PerVertex.size())
            PerVertex.resize(size_t(Vertex) + 1);
        for (const auto& [Known, Element] : PerVertex[size_t(Vertex)])
        {
            if (Known == Value)
                return Element;
        }
        const int32 Element = Overlay->AppendElement(Value);
        PerVertex[size_t(Vertex)].emplace_back(Value, Element);
        return Element;
    }
    void SetTriangle(int32 TriangleID, const FIndex3i& Tri, const std::array<ValueType, 3>& Values)
    {
        Overlay->SetTriangle(TriangleID, FIndex3i(Find(Tri.A, Values[0]), Find(Tri.B, Values[1]), Find(Tri.C, Values[2])));
    }

private:
    OverlayType* Overlay;
    std::vector<std::vector<std::pair<ValueType, int32>>> PerVertex;
};

// Appends one description behind whatever the mesh already holds. The three element tables are
// shared by all descriptions, but each description gets new vertex ids, so nothing is welded
// across two of them.
void AppendDescription(const FMeshDescription& Description, FDynamicMesh3& Mesh,
                       FSharedCornerElements<UE::Geometry::FDynamicMeshNormalOverlay, FVector3f>& Normals,
                       FSharedCornerElements<UE::Geometry::FDynamicMeshUVOverlay, FVector2f>& UVs,
                       FSharedCornerElements<UE::Geometry::FDynamicMeshColorOverlay, FVector4f>& Colors)
{
    // Must be read before the positions are appended: it is the id the first of them will get.
    // After a first description of 8 positions, index 0 of the second becomes vertex 8, or 11 if
    // one triangle of the first was split.
    const int32 FirstVertex = Mesh.MaxVertexID();
    for (const FVector3f& Position : Description.VertexPositions)
    {
        Mesh.AppendVertex(FVector3d(Position));
    }
    const int64 VertexCount = Description.Vertices();
    // Indices are tested before FirstVertex is added. Afterwards, an index of -1 in a second
    // description would pass for the last vertex of the first.
    const auto InRange = [VertexCount](int32 Index) { return Index >= 0 && Index < VertexCount; };
    for (const FMeshDescriptionTriangle& Corner : Description.Triangles)
    {
        if (!InRange(Corner.VertexIDs[0]) || !InRange(Corner.VertexIDs[1]) || !InRange(Corner.VertexIDs[2]))
        {
            continue;
        }
        FIndex3i Tri(FirstVertex + Corner.VertexIDs[0], FirstVertex + Corner.VertexIDs[1], FirstVertex + Corner.VertexIDs[2]);
        int32 TriangleID = Mesh.AppendTriangle(Tri, Corner.PolygroupID);
        if (TriangleID == FDynamicMesh3::NonManifoldID || TriangleID == FDynamicMesh3::DuplicateTriangleID)
        {
            // Its own vertices: the render mesh keeps every triangle the description has.
            Tri = FIndex3i(Mesh.AppendVertex(Mesh.GetVertex(Tri.A)), Mesh.AppendVertex(Mesh.GetVertex(Tri.B)),
                           Mesh.AppendVertex(Mesh.GetVertex(Tri.C)));
            // Tri now names the copies, so the calls below file the corner values under the new
            // vertices, matching the triangle that was really added.
            TriangleID = Mesh.AppendTriangle(Tri, Corner.PolygroupID);
        }
        if (TriangleID < 0)
        {
            continue;  // degenerate
        }
        // A triangle whose description lacks an attribute stays unset in that overlay, even if
        // other descriptions provide it.
        if (Description.bHasNormals)
            Normals.SetTriangle(TriangleID, Tri, Corner.Normals);
        if (Description.bHasUVs)
            UVs.SetTriangle(TriangleID, Tri, Corner.UVs);
        if (Description.bHasColors)
            Colors.SetTriangle(TriangleID, Tri, Corner.Colors);
        // A negative polygon group becomes material 0, so that the stored id can serve as a slot
        // index.
        Mesh.Attributes()->GetMaterialID()->SetValue(TriangleID, std::max(0, Corner.PolygonGroupID));
    }
}
} // namespace

// Fails only when the list is empty or holds nothing but null pointers, and the asset is then left
// as it was. Null entries beside real ones are skipped, and descriptions without triangles still
// replace the render mesh.
bool BuildStaticMeshFromMeshDescriptions(UStaticMesh& StaticMesh, const std::vector<const FMeshDescription*>& Descriptions,
                                         const FBuildMeshDescriptionsParams& Params)
{
    if (std::none_of(Descriptions.begin(), Descriptions.end(), [](const FMeshDescription* D) { return D != nullptr; }))
    {
        return false;
    }
    FDynamicMesh3 Mesh;
    Mesh.EnableTriangleGroups();
    Mesh.EnableAttributes();
    auto* Attributes = Mesh.Attributes();
    Attributes->EnableMaterialID();
    // One description with colours is enough to enable the overlay for the whole mesh. This
    // happens before the element tables below take their overlay pointers. Without any colours,
    // the colour table is built but never used.
    const bool bAnyColors = std::any_of(Descriptions.begin(), Descriptions.end(), [](const FMeshDescription* D) { return D && D->bHasColors; });
    if (bAnyColors)
    {
        Attributes->EnablePrimaryColors();
    }
    FSharedCornerElements<UE::Geometry::FDynamicMeshNormalOverlay, FVector3f> Normals(Attributes->PrimaryNormals());
    FSharedCornerElements<UE::Geometry::FDynamicMeshUVOverlay, FVector2f> UVs(Attributes->PrimaryUV());
    FSharedCornerElements<UE::Geometry::FDynamicMeshColorOverlay, FVector4f> Colors(Attributes->PrimaryColors());
    bool bAnyNormals = false;
    for (const FMeshDescription* Description : Descriptions)
    {
        if (Description)
        {
            AppendDescription(*Description, Mesh, Normals, UVs, Colors);
            bAnyNormals = bAnyNormals || Description->bHasNormals;
        }
    }
    // Normals are computed for the whole mesh or not at all: a single description with bHasNormals
    // prevents it, as computing would replace the normals it supplied.
    if (!bAnyNormals && Params.bComputeMissingNormals)
    {
        UE::Geometry::FMeshNormals::InitializeOverlayToPerVertexNormals(Attributes->PrimaryNormals(), false);
    }
    // The move comes last, because the element tables and Attributes point into Mesh and must not
    // be used after it.
    StaticMesh.SetRenderMesh(std::move(Mesh));
    return true;
}
