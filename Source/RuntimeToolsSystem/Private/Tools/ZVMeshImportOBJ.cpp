// The OBJ records as a dynamic mesh for the application's import: the shared OBJ mesh builder with
// material IDs, then the optional weld, the change of axes and the group recomputation of the import
// options. Without a weld the builder makes the vertices in the new axes at once; the weld searches
// the file's own coordinates, so after it the axes change in a pass over the welded mesh. Vertex
// normals asked for are found beside the edge build when nothing after it moves a vertex or a triangle:
// from the triangle list, as the built mesh would give them, and kept once the mesh took every triangle.

#include "Tools/ZVMeshImportUtils.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "MeshTransforms.h"
#include "Tools/ImportMesh/OBJMeshBuilder.h"

using namespace UE::Geometry;

bool ZVMeshImportUtils::BuildDynamicMeshFromOBJ(const ZV::OBJFormatData& Data, double Scale, const ZV::OBJBuildOptions& Options,
                                                FDynamicMesh3& Out)
{
    FOBJMeshBuildOptions BuildOptions;
    BuildOptions.bPerPolygonGroups = Options.GroupMode == EZVAppImportMeshGroupLayerType::PerPolygon;
    BuildOptions.bMaterialIDs = true;
    if (!Options.bWeldVertices)
    {
        BuildOptions.PositionTransform = Options.PositionTransform;
        BuildOptions.NormalTransform = Options.NormalTransform;
    }
    // Each triangle's share of the vertex normals, found while the mesh builds its edges.
    FTriangleNormalTerms NormalTerms;
    if (Options.bVertexNormals && !Options.bWeldVertices && Data.Normals.empty())
    {
        BuildOptions.BesideTriangleAppend = [&NormalTerms](std::span<const FVector3d> Positions, std::span<const FIndex3i> Triangles) {
            ComputeTriangleNormalTerms(Positions, Triangles, NormalTerms);
        };
    }
    FDynamicMesh3 Mesh;
    if (!BuildDynamicMeshFromOBJData(Data, Scale, BuildOptions, Mesh))
    {
        return false;
    }
    if (Options.bWeldVertices)
    {
        WeldCoincidentEdges(Mesh, true);
        if (Options.PositionTransform || Options.NormalTransform)
        {
            MeshTransforms::ApplyTransform(Mesh, Options.PositionTransform, Options.NormalTransform);
        }
    }
    if (Options.bVertexNormals && Mesh.Attributes()->PrimaryNormals()->ElementCount() == 0)
    {
        // The terms hold only when the mesh took every triangle of the list.
        if (!InitializePerVertexNormals(Mesh, NormalTerms)) InitializePerVertexNormals(Mesh);
        ReleaseInBackground(NormalTerms);
    }
    if (Options.GroupMode == EZVAppImportMeshGroupLayerType::ConnectedComponents) SetGroupsFromConnectedTriangles(Mesh, false);
    else if (Options.GroupMode == EZVAppImportMeshGroupLayerType::UVIslands) SetGroupsFromConnectedTriangles(Mesh, !Data.UVs.empty());
    Out = std::move(Mesh);
    return true;
}
