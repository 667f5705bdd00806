// The OBJ records as a dynamic mesh for the application's import: the shared OBJ mesh builder with
// material IDs, then the optional weld and the group recomputation of the import options.

#include "Tools/ZVMeshImportUtils.h"

#include "Tools/ImportMesh/OBJMeshBuilder.h"

using namespace UE::Geometry;

bool ZVMeshImportUtils::BuildDynamicMeshFromOBJ(const ZV::OBJFormatData& Data, double Scale, const ZV::OBJBuildOptions& Options,
                                                FDynamicMesh3& Out)
{
    FOBJMeshBuildOptions BuildOptions;
    BuildOptions.bPerPolygonGroups = Options.GroupMode == EZVAppImportMeshGroupLayerType::PerPolygon;
    BuildOptions.bMaterialIDs = true;
    FDynamicMesh3 Mesh;
    if (!BuildDynamicMeshFromOBJData(Data, Scale, BuildOptions, Mesh))
    {
        return false;
    }
    if (Options.bWeldVertices) WeldCoincidentEdges(Mesh, true);
    if (Options.GroupMode == EZVAppImportMeshGroupLayerType::ConnectedComponents) SetGroupsFromConnectedTriangles(Mesh, false);
    else if (Options.GroupMode == EZVAppImportMeshGroupLayerType::UVIslands) SetGroupsFromConnectedTriangles(Mesh, !Data.UVs.empty());
    Out = std::move(Mesh);
    return true;
}
