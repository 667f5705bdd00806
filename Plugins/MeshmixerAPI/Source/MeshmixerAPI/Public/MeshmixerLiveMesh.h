#pragma once

// The live-mesh file through which meshes travel to and from Meshmixer, its conversions with the
// engine's dynamic mesh (the file's y and z are the engine's z and y), and the two operations of
// the live link: read Meshmixer's meshes, and replace one of its objects by a mesh of ours.

#include "CoreMinimal.h"

#include <vector>

namespace UE::Geometry
{
class FDynamicMesh3;
}

struct FPackedLiveMesh
{
    int32 Version = 1;
    uint32 VertexCount = 0;
    uint32 VertexFlags = 0;
    std::vector<float> Positions, Normals, Colors, UVs;
    uint32 TriangleCount = 0;
    uint32 TriangleFlags = 0;
    std::vector<int32> Triangles, Groups;

    static constexpr uint32 HasNormals = 4, HasColors = 8, HasUVs = 0x10, HasGroups = 4;
};

/** False when the file cannot be created or any write fails. */
bool WritePackedLiveMesh(const char* Path, const FPackedLiveMesh& Mesh);
/** False for a missing, short or inconsistent file: zero vertices, or counts that the file's size
    cannot hold, are refused before anything is allocated. */
bool ReadPackedLiveMesh(const char* Path, FPackedLiveMesh& Mesh);
void ToPackedLiveMesh(const UE::Geometry::FDynamicMesh3& Mesh, FPackedLiveMesh& Packed);
/** Triangles with an index outside the vertex block, or that the mesh refuses, are skipped. */
void BuildMeshFromPackedLiveMesh(const FPackedLiveMesh& Packed, UE::Geometry::FDynamicMesh3& Mesh);
bool GetLiveMeshTempPath(FString& OutPath);

/** Reads all (or the selected, or one given) mesh objects of Meshmixer; true when at least one arrived. */
bool ReadFromMeshmixer(std::vector<UE::Geometry::FDynamicMesh3>& OutMeshes, std::vector<int32>& OutObjectIDs,
                       std::vector<FString>& OutObjectNames, bool bSelectedOnly, int32 SingleObjectID);
/** Replaces Meshmixer's object ObjectID by Mesh; OutNewObjectID receives the object now holding it.
    The old object is deleted only once the new one was imported; when that second step fails,
    the import is taken back, so a failed sync leaves Meshmixer's scene as it was. */
bool SyncMeshToMeshmixer(const UE::Geometry::FDynamicMesh3& Mesh, int32 ObjectID, int32& OutNewObjectID);
