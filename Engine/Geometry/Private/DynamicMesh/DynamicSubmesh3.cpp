// Sub-mesh extraction on the dynamic-mesh editor's triangle append, with the group ids kept as
// they were (the editor would allocate new ones).
#include "DynamicMesh/DynamicSubmesh3.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/DynamicMeshEditor.h"

namespace UE::Geometry
{
// Channels that Source lacks stay as Target has them; nothing is switched off. ExtractSubmesh
// passes a mesh that is still empty, so no existing element depends on the default values given
// here.
void EnableMatchingMeshLayout(FDynamicMesh3& Target, const FDynamicMesh3& Source)
{
    if (Source.HasVertexNormals())
        Target.EnableVertexNormals(FVector3f(0, 0, 1));
    if (Source.HasVertexColors())
        Target.EnableVertexColors(FVector3f(1, 1, 1));
    if (Source.HasVertexUVs())
        Target.EnableVertexUVs(FVector2f(0, 0));
    if (Source.HasTriangleGroups())
        Target.EnableTriangleGroups(0);
    if (Source.HasAttributes())
    {
        Target.EnableAttributes();
        Target.Attributes()->EnableMatchingAttributes(*Source.Attributes(), true);
    }
}

FDynamicMesh3 ExtractSubmesh(const FDynamicMesh3& Source, const std::vector<int32_t>& Triangles, FMeshIndexMappings* MapsOut)
{
    FDynamicMesh3 Submesh;
    // The layout has to be in place before the append, so that the copied triangles arrive in a
    // mesh that already has Source's channels.
    EnableMatchingMeshLayout(Submesh, Source);
    FMeshIndexMappings Maps;
    Maps.Initialize(&Source);
    FDynamicMeshEditResult Result;
    FDynamicMeshEditor(&Submesh).AppendTriangles(&Source, Triangles, Maps, Result);
    if (Source.HasTriangleGroups())
    {
        for (int32_t TriangleID : Triangles)
        {
            // The list may name ids that Source does not have: those never reach the map lookup
            // and are skipped, as is a triangle without a new id.
            const int32_t NewID = Source.IsTriangle(TriangleID) ? Maps.GetNewTriangle(TriangleID) : -1;
            if (NewID >= 0)
                Submesh.SetTriangleGroup(NewID, Source.GetTriangleGroup(TriangleID));
        }
    }
    // Moved out last, because the group loop above still reads the map.
    if (MapsOut)
        *MapsOut = std::move(Maps);
    return Submesh;
}
} // namespace UE::Geometry
