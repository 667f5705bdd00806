// The procedural flattening (filled in parallel, one triangle per task slot) and the static-mesh bake
// through a mesh description.
#include "ComponentMeshWriters.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "MeshDescription/MeshDescription.h"
#include "MeshDescription/StaticMeshBuild.h"

using namespace UE::Geometry;

namespace RTGUtils
{
// Gives every triangle three corners of its own, so neighbours can differ in normal, UV and colour
// along hard edges and seams. A box of 12 triangles becomes 36 corners. Whatever sections the
// component had are replaced by section 0.
void WriteMeshToProceduralComponent(UProceduralMeshComponent* Component, const FDynamicMesh3& Mesh, bool bUseFaceNormals, bool bUseUV0,
                                    bool bUseVertexColors, bool bCreateCollision)
{
    if (!Component)
    {
        return;
    }
    Component->ClearAllMeshSections();
    // Triangle IDs can have gaps after edits, so they are gathered into a dense list whose
    // positions serve as task numbers.
    std::vector<int32> TriangleIDs;
    TriangleIDs.reserve(size_t(Mesh.TriangleCount()));
    for (const int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        TriangleIDs.push_back(TriangleID);
    }
    const size_t CornerCount = 3 * TriangleIDs.size();
    const FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    const FDynamicMeshNormalOverlay* NormalLayer = Attributes ? Attributes->PrimaryNormals() : nullptr;
    const FDynamicMeshUVOverlay* UVLayer = bUseUV0 && Attributes ? Attributes->PrimaryUV() : nullptr;
    const bool bColors = bUseVertexColors && Mesh.HasVertexColors();

    FMeshNormals VertexNormals(&Mesh);
    // Computed vertex normals are used only for a mesh without attributes. With attributes, a
    // triangle takes its corner normals from the overlay, or its face normal when the overlay is
    // missing or leaves that triangle unset.
    const bool bVertexNormals = !Attributes && !bUseFaceNormals;
    if (bVertexNormals)
    {
        VertexNormals.ComputeVertexNormals(true, true);
    }
    std::vector<FVector> Positions(CornerCount), Normals(CornerCount);
    std::vector<int32> Triangles(CornerCount);
    // Stays empty when there is no UV layer to read, as do the colours below when they are not
    // wanted.
    std::vector<FVector2D> UV0(UVLayer ? CornerCount : 0);
    std::vector<FLinearColor> Colors(bColors ? CornerCount : 0);
    // Task K writes only corners 3K to 3K + 2, for example 15 to 17 for K = 5, so the tasks need
    // no lock. The arrays must have their full size before the loop, and the mesh and computed
    // normals are only read in it.
    ParallelFor(int32(TriangleIDs.size()), [&](int32 K) {
        const int32 TriangleID = TriangleIDs[size_t(K)];
        const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
        const size_t First = 3 * size_t(K);
        const bool bCornerNormals = !bVertexNormals && NormalLayer && !bUseFaceNormals && NormalLayer->IsSetTriangle(TriangleID);
        const FVector FaceNormal = bVertexNormals || bCornerNormals ? FVector() : Mesh.GetTriNormal(TriangleID);
        FIndex3i NormalElements, UVElements;
        if (bCornerNormals)
            NormalElements = NormalLayer->GetTriangle(TriangleID);
        const bool bCornerUVs = UVLayer && UVLayer->IsSetTriangle(TriangleID);
        if (bCornerUVs)
            UVElements = UVLayer->GetTriangle(TriangleID);
        for (int32 J = 0; J < 3; ++J)
        {
            const size_t Corner = First + size_t(J);
            Positions[Corner] = Mesh.GetVertex(Tri[J]);
            Triangles[Corner] = int32(Corner);
            if (bVertexNormals)
                Normals[Corner] = VertexNormals[Tri[J]];
            else if (bCornerNormals)
                Normals[Corner] = FVector(NormalLayer->GetElement(NormalElements[J]));
            else
                Normals[Corner] = FaceNormal;
            if (bCornerUVs)
                UV0[Corner] = FVector2D(UVLayer->GetElement(UVElements[J]));
            if (bColors)
            {
                const FVector3f Color = Mesh.GetVertexColor(Tri[J]);
                Colors[Corner] = FLinearColor(Color.X, Color.Y, Color.Z, 1.0f);
            }
        }
    });
    Component->CreateMeshSection_LinearColor(0, Positions, Triangles, Normals, UV0, {}, {}, {}, Colors, {}, bCreateCollision, false);
}

void WriteMeshToStaticMesh(UStaticMesh* StaticMesh, const FDynamicMesh3& Mesh)
{
    if (!StaticMesh)
    {
        return;
    }
    FMeshDescription Description;
    // The attributes have to be registered before the conversion, which writes normals and UVs
    // into them.
    FStaticMeshAttributes(Description).Register();
    FDynamicMeshToMeshDescription().Convert(Mesh, Description, false);
    BuildStaticMeshFromMeshDescriptions(*StaticMesh, {&Description});
}
} // namespace RTGUtils
