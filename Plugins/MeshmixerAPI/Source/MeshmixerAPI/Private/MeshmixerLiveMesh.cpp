// Live-mesh files and the live-link operations. Files from Meshmixer are read as untrusted: the
// counts in the header must fit in the bytes the file has before any block is allocated.

#include "MeshmixerLiveMesh.h"

#include "MeshmixerConnection.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

using UE::Geometry::FDynamicMesh3;

namespace
{
// Lets the early returns in the reader and writer below close their file without a call of their
// own.
struct FFileCloser
{
    void operator()(std::FILE* File) const
    {
        if (File)
            std::fclose(File);
    }
};
using FFile = std::unique_ptr<std::FILE, FFileCloser>;

// Copies raw bytes in the machine's own byte order, so T must be a plain value whose size equals
// the field's size in the file.
template <typename T>
bool ReadValue(std::FILE* File, T& Value)
{
    return std::fread(&Value, sizeof(T), 1, File) == 1;
}

template <typename T>
bool ReadBlock(std::FILE* File, std::vector<T>& Out, uint64 Count, uint64& BytesLeft)
{
    // The size test comes before resize, so a header that claims more than the file holds costs no
    // memory. Counts come from 32-bit header fields times at most 3, so the 64-bit product cannot
    // wrap. For example, 1000 vertices ask for 3000 floats, or 12000 bytes, which must still be in
    // BytesLeft.
    if (Count * sizeof(T) > BytesLeft)
        return false;
    Out.resize(size_t(Count));
    BytesLeft -= Count * sizeof(T);
    return Count == 0 || std::fread(Out.data(), sizeof(T), size_t(Count), File) == size_t(Count);
}

template <typename T>
bool WriteBlock(std::FILE* File, const std::vector<T>& Block)
{
    return Block.empty() || std::fwrite(Block.data(), sizeof(T), Block.size(), File) == Block.size();
}

template <typename T>
bool WriteValue(std::FILE* File, const T& Value)
{
    return std::fwrite(&Value, sizeof(T), 1, File) == 1;
}
} // namespace

// The order of the writes is the file format, and ReadPackedLiveMesh reads in the same order.
// Counts and flags are written as given, not derived from the blocks, so the caller must keep them
// in step: a flag set over an empty block would make the reader take the following bytes for that
// block.
bool WritePackedLiveMesh(const char* Path, const FPackedLiveMesh& Mesh)
{
    FFile File(std::fopen(Path, "wb"));
    if (!File)
        return false;
    std::FILE* F = File.get();
    bool bOk = WriteValue(F, Mesh.Version) && WriteValue(F, Mesh.VertexCount) && WriteValue(F, Mesh.VertexFlags) &&
               WriteBlock(F, Mesh.Positions);
    if (Mesh.VertexFlags & FPackedLiveMesh::HasNormals)
        bOk = bOk && WriteBlock(F, Mesh.Normals);
    if (Mesh.VertexFlags & FPackedLiveMesh::HasColors)
        bOk = bOk && WriteBlock(F, Mesh.Colors);
    if (Mesh.VertexFlags & FPackedLiveMesh::HasUVs)
        bOk = bOk && WriteBlock(F, Mesh.UVs);
    bOk = bOk && WriteValue(F, Mesh.TriangleCount) && WriteValue(F, Mesh.TriangleFlags) && WriteBlock(F, Mesh.Triangles);
    if (Mesh.TriangleFlags & FPackedLiveMesh::HasGroups)
        bOk = bOk && WriteBlock(F, Mesh.Groups);
    // Buffered data may fail to reach the disk only here or in fclose, so both results count.
    bOk = bOk && std::fflush(F) == 0;
    // release() stops FFileCloser from closing the file a second time. fclose stands first in the
    // condition so that it also runs when an earlier write failed.
    return std::fclose(File.release()) == 0 && bOk;
}

bool ReadPackedLiveMesh(const char* Path, FPackedLiveMesh& Out)
{
    FFile File(std::fopen(Path, "rb"));
    if (!File)
        return false;
    std::FILE* F = File.get();
    std::fseek(F, 0, SEEK_END);
    const long Size = std::ftell(F);
    std::fseek(F, 0, SEEK_SET);
    // A failed ftell gives -1, which becomes 0 bytes left and is refused by the header check
    // below.
    uint64 Left = Size > 0 ? uint64(Size) : 0;

    // Everything is read into a local mesh, so Out keeps its old content when a check fails.
    FPackedLiveMesh Mesh;
    if (Left < 12 || !ReadValue(F, Mesh.Version) || !ReadValue(F, Mesh.VertexCount) || !ReadValue(F, Mesh.VertexFlags))
        return false;
    Left -= 12;
    std::printf("[ReadPackedLiveMesh] version %d\n", Mesh.Version);
    std::printf("[ReadPackedLiveMesh] header says %d vertices, flags %x...\n", int(Mesh.VertexCount), Mesh.VertexFlags);
    if (Mesh.VertexCount == 0)
        return false;
    const uint64 V = Mesh.VertexCount;
    if (!ReadBlock(F, Mesh.Positions, 3 * V, Left))
        return false;
    // The optional blocks carry no marker of their own; the flags alone tell which are there. A
    // flagged block must be read even if nobody uses it, or the triangle header would be read from
    // the wrong place.
    if ((Mesh.VertexFlags & FPackedLiveMesh::HasNormals) && !ReadBlock(F, Mesh.Normals, 3 * V, Left))
        return false;
    if ((Mesh.VertexFlags & FPackedLiveMesh::HasColors) && !ReadBlock(F, Mesh.Colors, 3 * V, Left))
        return false;
    if ((Mesh.VertexFlags & FPackedLiveMesh::HasUVs) && !ReadBlock(F, Mesh.UVs, 2 * V, Left))
        return false;
    if (Left < 8 || !ReadValue(F, Mesh.TriangleCount) || !ReadValue(F, Mesh.TriangleFlags))
        return false;
    Left -= 8;
    std::printf("[ReadPackedLiveMesh] header says %d triangles, flags %x...\n", int(Mesh.TriangleCount), Mesh.TriangleFlags);
    // The count is widened before multiplying, since three times a large 32-bit count would wrap
    // and pass the size check.
    if (!ReadBlock(F, Mesh.Triangles, 3 * uint64(Mesh.TriangleCount), Left))
        return false;
    if ((Mesh.TriangleFlags & FPackedLiveMesh::HasGroups) && !ReadBlock(F, Mesh.Groups, Mesh.TriangleCount, Left))
        Mesh.Groups.clear();  // groups are optional; a short block leaves all triangles in group 0
    std::printf("[ReadPackedLiveMesh] have %d vertices, %d triangles\n", int(Mesh.VertexCount), int(Mesh.TriangleCount));
    Out = std::move(Mesh);
    return true;
}

void ToPackedLiveMesh(const FDynamicMesh3& Mesh, FPackedLiveMesh& Packed)
{
    Packed = FPackedLiveMesh();
    Packed.VertexCount = uint32(Mesh.VertexCount());
    Packed.Positions.reserve(size_t(Packed.VertexCount) * 3);
    // Vertex IDs in the mesh may have gaps, while the file numbers vertices without any. With
    // vertices 0, 2 and 5 the table has 6 entries and maps them to 0, 1 and 2, so triangle (0, 5,
    // 2) is written as (0, 2, 1). IDs not in use stay at -1.
    std::vector<int32> Compact(size_t(Mesh.MaxVertexID()), -1);
    int32 Next = 0;
    for (int32 Vertex : Mesh.VertexIndicesItr())
    {
        const FVector3d P = Mesh.GetVertex(Vertex);
        // Y and Z change places, so (1, 2, 3) is stored as (1, 3, 2). BuildMeshFromPackedLiveMesh
        // makes the same swap, which undoes this one; the two must change together.
        Packed.Positions.insert(Packed.Positions.end(), {float(P.X), float(P.Z), float(P.Y)});
        Compact[size_t(Vertex)] = Next++;
    }
    Packed.TriangleCount = uint32(Mesh.TriangleCount());
    // The flag promises one group per triangle, which the loop below appends along with the
    // corners.
    Packed.TriangleFlags = FPackedLiveMesh::HasGroups;
    for (int32 Triangle : Mesh.TriangleIndicesItr())
    {
        const UE::Geometry::FIndex3i T = Mesh.GetTriangle(Triangle);
        Packed.Triangles.insert(Packed.Triangles.end(), {Compact[size_t(T.A)], Compact[size_t(T.B)], Compact[size_t(T.C)]});
        Packed.Groups.push_back(Mesh.GetTriangleGroup(Triangle));
    }
}

// Mesh must be empty on entry: the file's triangle indices are used directly as vertex IDs, which
// holds only if the appended vertices are numbered from 0.
void BuildMeshFromPackedLiveMesh(const FPackedLiveMesh& Packed, FDynamicMesh3& Mesh)
{
    // The counts are limited to what the arrays really hold, so a packed mesh whose counts and
    // blocks disagree is not read past its end.
    const size_t V = std::min<size_t>(Packed.VertexCount, Packed.Positions.size() / 3);
    for (size_t i = 0; i < V; ++i)
        Mesh.AppendVertex(FVector3d(Packed.Positions[3 * i], Packed.Positions[3 * i + 2], Packed.Positions[3 * i + 1]));
    // Groups must be enabled before triangles are appended, or the group passed with them would
    // not be kept.
    Mesh.EnableTriangleGroups();
    const size_t T = std::min<size_t>(Packed.TriangleCount, Packed.Triangles.size() / 3);
    // Groups are used for all triangles or for none; with fewer groups than triangles, all go into
    // group 0.
    const bool bGroups = Packed.Groups.size() >= T;
    for (size_t t = 0; t < T; ++t)
    {
        const int32 A = Packed.Triangles[3 * t], B = Packed.Triangles[3 * t + 1], C = Packed.Triangles[3 * t + 2];
        // The reader checks block sizes but not index values, so that happens here. Negative
        // values are tested before the casts to size_t; a bad triangle is left out and the rest of
        // the mesh is kept.
        if (A < 0 || B < 0 || C < 0 || size_t(A) >= V || size_t(B) >= V || size_t(C) >= V)
            continue;
        Mesh.AppendTriangle(A, B, C, bGroups ? Packed.Groups[t] : 0);
    }
    // Normals are computed from the finished triangles, so this must come last. Normals, colors
    // and UVs held in Packed are not carried over.
    Mesh.EnableAttributes();
    UE::Geometry::FMeshNormals::InitializeOverlayToPerVertexNormals(Mesh.Attributes()->PrimaryNormals(), false);
}

bool GetLiveMeshTempPath(FString& OutPath)
{
    const FString Folder =
        FPaths::ConvertRelativePathToFull(FPaths::Combine(FPlatformProcess::UserSettingsDir(), "Qelmark2", "PersistentDownloadDir"));
    IFileManager::Get().MakeDirectory(Folder.c_str(), true);
    // The folder's existence decides, not the result of MakeDirectory.
    if (!FPaths::DirectoryExists(Folder))
        return false;
    // Only a name is chosen; the file itself is made later, by Meshmixer on export or by
    // WritePackedLiveMesh on sync.
    do
        OutPath = FPaths::Combine(Folder, "mmupload_" + FGuid::NewGuid().ToString() + ".bin");
    while (FPaths::FileExists(OutPath));
    return true;
}

namespace
{
bool OpenLink(UDPConnection& Connection)
{
    const FMeshmixerLinkSettings& Settings = FMeshmixerLinkSettings::Get();
    return Connection.OpenSendSocket(Settings.SendPort, Settings.ReceivePort);
}

// The mesh travels through a file, not the socket: Meshmixer is told the path, and its reply
// signals that the file can be read. The file is therefore opened only after the exchange
// succeeded and the command has a result.
bool ReadMeshFromMeshmixer(UDPConnection& Connection, int32 ObjectID, FDynamicMesh3& OutMesh)
{
    FString Path;
    if (!GetLiveMeshTempPath(Path) || !Connection.IsConnected() || ObjectID < 0)
        return false;
    FMeshmixerCommandList List;
    const int32 Export = List.ExportLiveMeshFile(Path, ObjectID);
    const bool bExported = Connection.SendAndReceive(List) && List.HasResult(Export);
    bool bRead = false;
    if (bExported)
    {
        FPackedLiveMesh Packed;
        if (ReadPackedLiveMesh(Path.c_str(), Packed))
        {
            OutMesh = FDynamicMesh3();
            BuildMeshFromPackedLiveMesh(Packed, OutMesh);
            bRead = true;
        }
    }
    // Deleted after a failure too, since Meshmixer may have written the file although its answer
    // did not come.
    IFileManager::Get().Delete(Path.c_str());
    return bRead;
}
} // namespace

// Returns true as soon as one mesh was read. OutMeshes and OutObjectIDs have equal length and
// order; an object that failed keeps its ID and an empty mesh, so callers should expect empty
// entries.
bool ReadFromMeshmixer(std::vector<FDynamicMesh3>& OutMeshes, std::vector<int32>& OutObjectIDs, std::vector<FString>& OutObjectNames,
                       bool bSelectedOnly, int32 SingleObjectID)
{
    UDPConnection Connection;
    if (!OpenLink(Connection))
    {
        UE_LOG(LogTemp, Error, "[ReadFromMeshmixer] Failed to connect to Meshmixer");
        return false;
    }
    OutObjectIDs.clear();
    // A negative SingleObjectID means no single object is wanted, so Meshmixer is asked for a
    // list.
    if (SingleObjectID < 0)
    {
        FMeshmixerCommandList Listing;
        const int32 Index = bSelectedOnly ? Listing.ListSelectedObjects() : Listing.ListAllObjects();
        std::vector<int32> Listed;
        if (!Connection.SendAndReceive(Listing))
            UE_LOG(LogTemp, Error, "[ReadFromMeshmixer] ListSelectedObjects failed");
        else
            Listing.GetResultInts(Index, Listed);
        // After a failed listing Listed is empty, so the loop does nothing.
        for (int32 ObjectID : Listed)
        {
            // Both questions go in one datagram, which saves a round trip per object. An object
            // that is not a mesh, or whose query gets no answer, is skipped without failing the
            // whole read.
            FMeshmixerCommandList Query;
            const int32 IsMesh = Query.IsMeshObject(ObjectID);
            const int32 Name = Query.GetObjectName(ObjectID);
            int32 MeshFlag = 0;
            if (!Connection.SendAndReceive(Query) || !Query.GetResultInt(IsMesh, MeshFlag) || MeshFlag != 1)
                continue;
            FString ObjectName;
            Query.GetResultString(Name, ObjectName);
            OutObjectIDs.push_back(ObjectID);
            OutObjectNames.push_back(ObjectName);
        }
    }
    else
    {
        OutObjectIDs = {SingleObjectID};
    }
    if (OutObjectIDs.empty())
        UE_LOG(LogTemp, Error, "[ReadFromMeshmixer] no available objects in Meshmixer");
    OutMeshes.assign(OutObjectIDs.size(), FDynamicMesh3());
    int32 Failures = 0;
    // All exports share the connection's one deadline; once it has passed, the remaining objects
    // fail at once instead of each waiting for its own time-out.
    for (size_t i = 0; i < OutObjectIDs.size(); ++i)
        Failures += ReadMeshFromMeshmixer(Connection, OutObjectIDs[i], OutMeshes[i]) ? 0 : 1;
    if (Failures > 0)
        UE_LOG(LogTemp, Error, "[ReadFromMeshmixer] failure extracting some Meshes from Meshmixer");
    Connection.Close();
    return int32(OutObjectIDs.size()) - Failures >= 1;
}

namespace
{
/** After the replace exchange failed: true when Meshmixer did it all the same (only its answer was
    lost); otherwise the imported object is removed again, so that a failed sync leaves Meshmixer's
    scene as it was instead of holding the mesh twice. */
bool ReplacedAfterAll(UDPConnection& Connection, int32 OldObjectID, int32 NewObjectID)
{
    FMeshmixerCommandList Listing;
    const int32 All = Listing.ListAllObjects();
    std::vector<int32> Objects;
    if (!Connection.SendAndReceive(Listing) || !Listing.GetResultInts(All, Objects))
    {
        UE_LOG(LogTemp, Error, "[SyncMeshToMeshmixer] Meshmixer does not answer; object %d may be there twice", NewObjectID);
        return false;
    }
    const auto Has = [&](int32 ID) { return std::find(Objects.begin(), Objects.end(), ID) != Objects.end(); };
    // The new object is not in the scene, so there is nothing to take back.
    if (!Has(NewObjectID))
        return false;
    // New present and old gone is the state the replace was meant to reach.
    if (!Has(OldObjectID))
        return true;
    FMeshmixerCommandList Undo;
    // The delete command carries no IDs and acts on the selection, so the new object must be
    // selected first. The old one is selected last, as it is the one that stays.
    Undo.SelectObjects({NewObjectID});
    Undo.DeleteSelectedObjects();
    Undo.SelectObjects({OldObjectID});
    Connection.SendAndReceive(Undo);
    return false;
}
} // namespace

bool SyncMeshToMeshmixer(const FDynamicMesh3& Mesh, int32 ObjectID, int32& OutNewObjectID)
{
    FString Path;
    if (!GetLiveMeshTempPath(Path))
        return false;
    UDPConnection Connection;
    if (!OpenLink(Connection))
    {
        UE_LOG(LogTemp, Error, "[SyncMeshToMeshmixer] Failed to connect to Meshmixer");
        return false;
    }
    FPackedLiveMesh Packed;
    ToPackedLiveMesh(Mesh, Packed);
    // The file is complete and closed when this returns, which must be so before Meshmixer is told
    // to import it.
    if (!WritePackedLiveMesh(Path.c_str(), Packed))
    {
        UE_LOG(LogTemp, Error, "[SyncMeshToMeshmixer] Failed to WritePackedLiveMesh");
        IFileManager::Get().Delete(Path.c_str());
        return false;
    }
    // Import first: if it fails, Meshmixer keeps the old object instead of losing it.
    FMeshmixerCommandList Import;
    const int32 Imported = Import.ImportLiveMeshFile(Path);
    int32 NewObjectID = -1;
    // Success needs an answer that also carries an integer, the new object's ID; without it the
    // replace step would have nothing to select.
    bool bSynced = Connection.SendAndReceive(Import) && Import.GetResultInt(Imported, NewObjectID);
    if (bSynced)
    {
        FMeshmixerCommandList Replace;
        Replace.SelectObjects({ObjectID});
        Replace.DeleteSelectedObjects();
        Replace.SelectObjects({NewObjectID});
        // ReplacedAfterAll runs only when the exchange failed, and then asks Meshmixer what its
        // scene holds.
        bSynced = Connection.SendAndReceive(Replace) || ReplacedAfterAll(Connection, ObjectID, NewObjectID);
    }
    // OutNewObjectID is left as it was on failure, so the caller's old ID is not overwritten.
    if (bSynced)
        OutNewObjectID = NewObjectID;
    else
        UE_LOG(LogTemp, Error, "[SyncMeshToMeshmixer] failed to update meshmixer");
    Connection.Close();
    // Meshmixer reads the file while it handles the import, so it may go only after the exchanges
    // are over.
    IFileManager::Get().Delete(Path.c_str());
    return bSynced;
}
