// Rebuilding scene objects from the store's file. Every row is outside input: a row whose values or
// records do not hold together is skipped, and no blob is read past its end. A mesh blob is read in
// place, straight into a buffer kept for the whole open; a file where that cannot be done is read
// row by row as before, with the same result.

#include "MeshScene/SceneStore/SceneRepoRecords.h"
#include "MeshScene/SceneStore/SceneRepoState.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSubsystem.h"

#include "GeometryBuffers.h"
#include "GeometryBuffersConversion.h"
#include "Logging/Log.h"
#include "SQLite/SQLiteBlobReader.h"
#include "Tasks/Task.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

#include <sys/mman.h>

namespace
{
using namespace ZV::SceneRecords;
using UE::Geometry::FDynamicMesh3;

std::unordered_map<int32, FImage> ReadImages(FSQLitePreparedStatement& Select, int32& NumSkipped)
{
    std::unordered_map<int32, FImage> Images;
    Select.Reset();
    std::vector<uint8> InfoBytes, Pixels;
    while (Select.Step() == ESQLitePreparedStatementStepResult::Row)
    {
        int32 Key = 0;
        if (!Select.GetColumnValueByName("ImageKey", Key) || !Select.GetColumnValueByName("info_data", InfoBytes) ||
            !Select.GetColumnValueByName("pixels", Pixels))
        {
            ++NumSkipped;
            continue;
        }
        const std::optional<FImageInfo> Info = DecodeImageInfo(InfoBytes);
        FImage Image;
        if (Info && MakeImageFromRecord(*Info, Pixels, Image))
        {
            Images[Key] = std::move(Image);
        }
        else
        {
            ++NumSkipped;
        }
    }
    Select.Reset();
    return Images;
}

std::unordered_map<int32, UZVMaterial*> ReadMaterials(FSQLitePreparedStatement& Select, UZVSceneSubsystem& Scene,
                                                      const std::unordered_map<int32, FImage>& Images, int32& NumSkipped)
{
    std::unordered_map<int32, UZVMaterial*> Materials;
    Select.Reset();
    std::vector<uint8> InfoBytes;
    while (Select.Step() == ESQLitePreparedStatementStepResult::Row)
    {
        int32 Key = 0;
        const std::optional<FMaterialInfo> Info =
            Select.GetColumnValueByName("MaterialKey", Key) && Select.GetColumnValueByName("info_data", InfoBytes)
                ? DecodeMaterialInfo(InfoBytes)
                : std::nullopt;
        if (!Info)
        {
            ++NumSkipped;
            continue;
        }
        UZVMaterial* Material = NewObject<UZVMaterial>(&Scene);
        Material->MaterialType = EZVMaterialType::BaseColorOnly;
        Material->Metallic = Info->Metallic;
        Material->Roughness = Info->Roughness;
        Material->Specular = Info->Specular;
        Material->Name = Info->Name;
        if (const auto Found = Images.find(Info->ImageKey); Info->ImageKey >= 0 && Found != Images.end())
        {
            Material->BaseColorImage = Found->second;
        }
        Materials[Key] = Material;
    }
    Select.Reset();
    return Materials;
}

/** Faults in the pages of a new block on a worker, ahead of the read that fills it: SQLite fills a
    blob one page-sized read at a time, and taking each page's fault inside those reads doubles their
    cost. The kernel only maps the pages, never writes what they hold, so the read may overtake it at
    any point. Finish must be called before the block is freed. */
class FPagePrefault
{
public:
    void Start(uint8* Bytes, size_t Size)
    {
        Finish();
        const uintptr_t Begin = (reinterpret_cast<uintptr_t>(Bytes) + PageBytes - 1) & ~uintptr_t(PageBytes - 1);
        const uintptr_t End = (reinterpret_cast<uintptr_t>(Bytes) + Size) & ~uintptr_t(PageBytes - 1);
        if (Size < MinBlockBytes || End <= Begin) return;
        Shared = std::make_shared<FShared>();
        UE::Tasks::Launch("PrefaultSceneBlob", [State = Shared, Begin, End] { State->Run(Begin, End); });
    }

    /** Stops the worker: once this returns it touches the block no more. */
    void Finish()
    {
        if (!Shared) return;
        const std::lock_guard<std::mutex> Guard(Shared->Lock);
        Shared->bStop = true;
        Shared.reset();
    }

    ~FPagePrefault() { Finish(); }

private:
    static constexpr size_t PageBytes = 4096;
    static constexpr size_t PieceBytes = size_t(4) << 20;
    // Below this a block's faults cost less than starting a task.
    static constexpr size_t MinBlockBytes = size_t(8) << 20;

    struct FShared
    {
        std::mutex Lock;
        bool bStop = false;

        // Piece by piece, each under the lock, so that Finish waits for at most one piece.
        void Run(uintptr_t Begin, uintptr_t End)
        {
            for (uintptr_t Piece = Begin; Piece < End; Piece += PieceBytes)
            {
                const std::lock_guard<std::mutex> Guard(Lock);
                if (bStop || !Populate(Piece, std::min<uintptr_t>(PieceBytes, End - Piece))) return;
            }
        }
    };

    static bool Populate(uintptr_t Begin, size_t Bytes)
    {
#ifdef MADV_POPULATE_WRITE
        return madvise(reinterpret_cast<void*>(Begin), Bytes, MADV_POPULATE_WRITE) == 0;
#else
        return false;  // the read then takes the faults itself
#endif
    }

    std::shared_ptr<FShared> Shared;
};

/** The stored bytes of one mesh at a time. The block is kept from row to row and only grows; a new
    block is left unfilled, its pages faulted in beside the read. */
class FMeshBlobBuffer
{
public:
    /** Size bytes of unspecified content, valid until the next call. */
    std::span<uint8> Reserve(size_t Size)
    {
        if (Size > Capacity)
        {
            Prefault.Finish();
            Block.reset();  // the previous blob's bytes need not stay alongside the new block
            Capacity = 0;
            Block.reset(new uint8[Size]);
            Capacity = Size;
            Prefault.Start(Block.get(), Size);
        }
        return {Block.get(), Size};
    }
    /** Called once the block is filled. */
    void FinishFilling() { Prefault.Finish(); }
    std::unique_ptr<uint8[]> Release()
    {
        Prefault.Finish();
        Capacity = 0;
        return std::move(Block);
    }

private:
    // Declared after Block: it stops before the block goes.
    std::unique_ptr<uint8[]> Block;
    size_t Capacity = 0;
    FPagePrefault Prefault;
};

/** The first four bytes of a stored header are zero for every mesh this store can read. */
bool IsReadableHeader(const std::vector<uint8>& Header)
{
    return Header.size() >= 4 && Header[0] == 0 && Header[1] == 0 && Header[2] == 0 && Header[3] == 0;
}

bool UnpackStoredMesh(const std::vector<uint8>& Header, const uint8* Blob, int64 Size, FDynamicMesh3& OutMesh)
{
    return IsReadableHeader(Header) && Size > 0 && GeometryBuffersToMesh(Blob, Size, OutMesh) && OutMesh.TriangleCount() > 0;
}

enum class EStoredMeshRead : uint8
{
    Read,
    /** The row is missing or does not hold a mesh. */
    Unreadable,
    /** The blob could not be read in place; the whole row has to be read instead. */
    NotInPlace,
};

/** The mesh under MeshKey with its blob read in place, straight into Buffer, instead of SQLite first
    copying the whole row into a buffer of its own. Whatever does not line up (a rowid that is not
    the row's, a length that is not the blob's bytes, a failed read) sends the caller to the row. */
EStoredMeshRead ReadMeshInPlace(FSQLiteDatabase& Database, FSQLitePreparedStatement& SelectRow, int32 MeshKey,
                                FMeshBlobBuffer& Buffer, FDynamicMesh3& OutMesh)
{
    SelectRow.Reset();
    SelectRow.ClearBindings();
    if (!SelectRow.SetBindingValueByIndex(1, MeshKey)) return EStoredMeshRead::NotInPlace;
    const ESQLitePreparedStatementStepResult Step = SelectRow.Step();
    if (Step == ESQLitePreparedStatementStepResult::Done) return EStoredMeshRead::Unreadable;
    int64 RowId = 0, Length = -1;
    std::vector<uint8> Header;
    const bool bRow = Step == ESQLitePreparedStatementStepResult::Row && SelectRow.GetColumnValueByIndex(0, RowId) &&
                      SelectRow.GetColumnValueByIndex(1, Length) && SelectRow.GetColumnValueByIndex(2, Header);
    SelectRow.Reset();
    if (!bRow || Length <= 0 || Length > MaxGeometryBlobSize) return EStoredMeshRead::NotInPlace;
    if (!IsReadableHeader(Header)) return EStoredMeshRead::Unreadable;

    FSQLiteBlobReader Reader;
    if (!Reader.Open(Database, "meshes", "meshdata", RowId) || Reader.GetSize() != Length) return EStoredMeshRead::NotInPlace;
    const std::span<uint8> Blob = Buffer.Reserve(size_t(Length));
    const bool bFilled = Reader.Read(0, Blob);
    Buffer.FinishFilling();
    if (!bFilled) return EStoredMeshRead::NotInPlace;
    Reader.Close();
    return UnpackStoredMesh(Header, Blob.data(), Length, OutMesh) ? EStoredMeshRead::Read : EStoredMeshRead::Unreadable;
}

/** The mesh under MeshKey read through its whole row. */
bool ReadMeshFromRow(FSQLitePreparedStatement& Select, int32 MeshKey, FDynamicMesh3& OutMesh)
{
    Select.Reset();
    Select.ClearBindings();
    const bool bRow = Select.SetBindingValueByIndex(1, MeshKey) && Select.Step() == ESQLitePreparedStatementStepResult::Row;
    std::vector<uint8> Header, Blob;
    const bool bRead = bRow && Select.GetColumnValueByName("header", Header) && Select.GetColumnValueByName("meshdata", Blob) &&
                       UnpackStoredMesh(Header, Blob.data(), int64(Blob.size()), OutMesh);
    Select.Reset();
    return bRead;
}

/** The mesh stored under MeshKey, when its row is readable and it has triangles. Buffer is kept from
    row to row for the stored bytes. SelectRow, when prepared, lets the blob be read in place; the
    whole row is read otherwise. */
bool ReadMesh(FSQLiteDatabase& Database, FSQLitePreparedStatement& SelectRow, FSQLitePreparedStatement& SelectMesh, int32 MeshKey,
              FMeshBlobBuffer& Buffer, FDynamicMesh3& OutMesh)
{
    if (SelectRow.IsValid())
    {
        const EStoredMeshRead InPlace = ReadMeshInPlace(Database, SelectRow, MeshKey, Buffer, OutMesh);
        if (InPlace != EStoredMeshRead::NotInPlace) return InPlace == EStoredMeshRead::Read;
    }
    return ReadMeshFromRow(SelectMesh, MeshKey, OutMesh);
}

/** A blob buffer is as large as the largest mesh: giving its pages back takes long enough to be felt
    at the end of an open, so a worker does it. */
void ReleaseInBackground(std::unique_ptr<uint8[]>&& Bytes)
{
    if (!Bytes)
    {
        return;
    }
    UE::Tasks::Launch("ReleaseSceneBlob", [Released = std::move(Bytes)] {}, UE::Tasks::ETaskPriority::BackgroundLow);
}
} // namespace

bool SceneRepo::FState::Restore()
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    NumSkippedRows = 0;
    if (!Scene) return false;
    const std::unordered_map<int32, UZVMaterial*> Materials = [&] {
        const std::unordered_map<int32, FImage> Images = ReadImages(Get(SelectImages), NumSkippedRows);
        return ReadMaterials(Get(SelectMaterials), *Scene, Images, NumSkippedRows);
    }();

    int32 NumRestored = 0;
    FSQLitePreparedStatement& SelectRows = Get(SelectObjects);
    SelectRows.Reset();
    std::vector<uint8> InfoBytes;
    FMeshBlobBuffer MeshBlob;
    while (SelectRows.Step() == ESQLitePreparedStatementStepResult::Row)
    {
        int32 ObjectKey = 0;
        FString StoredName;
        if (!SelectRows.GetColumnValueByName("ObjectKey", ObjectKey) || !SelectRows.GetColumnValueByName("name", StoredName) ||
            !SelectRows.GetColumnValueByName("info_data", InfoBytes))
        {
            ++NumSkippedRows;
            continue;
        }
        const std::optional<FObjectInfo> Info = DecodeObjectInfo(InfoBytes);
        if (!Info || Info->ObjectKind != 0)
        {
            ++NumSkippedRows;
            continue;
        }

        FDynamicMesh3 Mesh;
        if (!ReadMesh(Database, SelectMeshRowByKey, Get(SelectMeshByKey), Info->MeshKey, MeshBlob, Mesh))
        {
            UE_LOG(LogTemp, Warning, "[SceneRepo::RestoreSceneState] : MeshID %d failed to load or contains no triangles", Info->MeshKey);
            ++NumSkippedRows;
            continue;
        }
        FZVSceneObjectName Name;
        DecodeObjectName(StoredName, Name.BaseName, Name.Suffix);
        const FTransform Transform(Info->Rotation, Info->Translation, Info->Scale);
        UWorld* World = Scene->TargetWorld.Get();
        const int32 RequestedID = Info->Version == 1 ? -1 : ObjectKey;
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO(
            [&](UDynamicMeshSO* New) {
                New->InitializeFromMovedMesh(World, std::move(Mesh));
                New->SetTransform(Transform);
                New->EditName([&](FZVSceneObjectName& ObjectName) { ObjectName = Name; });
            },
            RequestedID, true);
        if (!Info->MaterialKeys.empty())
        {
            UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Scene);
            for (const int32 Key : Info->MaterialKeys)
            {
                const auto Found = Key >= 0 ? Materials.find(Key) : Materials.end();
                Set->Materials.push_back(Found != Materials.end() ? Found->second : nullptr);
            }
            Object->SetMaterialSet(Set);
        }
        ++NumRestored;
    }
    SelectRows.Reset();
    ReleaseInBackground(MeshBlob.Release());
    return NumRestored > 0;
}
