#pragma once

// The file side that both mesh export tools share: converting an export-ready dynamic mesh into the
// polygon mesh the OBJ writer takes (with the warning about faces that could not be kept), writing
// that mesh as an OBJ file, and choosing per-object file names that do not clash within one export.

#include "CoreMinimal.h"

#include <vector>

namespace UE::Geometry
{
class FDynamicMesh3;
}
namespace ZV
{
class PolyMesh;
class ResultMessages;
struct OBJWriteOptions;
}

/** Fills Out with one polygon per polygroup face when bGroupsAsPolygons, else with the triangles.
    The conversion's records go to Messages, followed by the warning "Some faces in the source mesh
    may be modified or missing in the output" when it reported any. The records of this mesh alone
    decide, so that earlier meshes of the same export neither hide its faults nor lend it theirs.
    False when the conversion failed or left no faces: such a file would hold no geometry. */
bool ConvertMeshForOBJExport(const UE::Geometry::FDynamicMesh3& Mesh, bool bGroupsAsPolygons, ZV::PolyMesh& Out,
                             ZV::ResultMessages& Messages);

/** Writes Mesh as OBJ text to Path (created or truncated). False when the file cannot be opened or
    written completely. */
bool WritePolyMeshToOBJFile(const ZV::PolyMesh& Mesh, const FString& Path, const ZV::OBJWriteOptions& Options);

/** Folder/Name + Extension, or Folder/Name_n + Extension with the smallest n >= 1 that no entry of
    TakenPaths names (ignoring case; empty entries are free slots). Files on disk are not consulted. */
FString MakeUniqueExportPath(const std::vector<FString>& TakenPaths, const FString& Folder, const FString& Name,
                             const FString& Extension);
