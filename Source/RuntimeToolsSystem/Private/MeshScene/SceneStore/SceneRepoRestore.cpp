// Rebuilding scene objects from the store's file. Every row is outside input: a row whose values or
// records do not hold together is skipped, and no blob is read past its end.

#include "MeshScene/SceneStore/SceneRepoRecords.h"
#include "MeshScene/SceneStore/SceneRepoState.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSubsystem.h"

#include "GeometryBuffers.h"
#include "GeometryBuffersConversion.h"
#include "Logging/Log.h"
#include "Tasks/Task.h"

#include <unordered_map>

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

/** The length of the blob stored under MeshKey, -1 without one. */
int64 StoredMeshDataLength(FSQLitePreparedStatement& Select, int32 MeshKey)
{
    Select.Reset();
    Select.ClearBindings();
    int64 Length = -1;
    if (Select.SetBindingValueByIndex(1, MeshKey) && Select.Step() == ESQLitePreparedStatementStepResult::Row)
    {
        Select.GetColumnValueByIndex(0, Length);
    }
    Select.Reset();
    return Length;
}

/** Blob at its coming size, from a worker. Sizing a buffer of a large mesh (first touch of every
    page) takes about as long as copying into it; done while SQLite reads the row, it leaves the
    copy out of the row only the copy. The caller waits for the task before it touches Blob. */
UE::Tasks::TTask<void> StartSizingBlob(std::vector<uint8>& Blob, int64 Length)
{
    if (Length <= 0 || Length > MaxGeometryBlobSize || size_t(Length) == Blob.size())
    {
        return {};
    }
    return UE::Tasks::Launch("SizeSceneBlob", [&Blob, Length] {
        if (size_t(Length) > Blob.capacity())
        {
            std::vector<uint8>().swap(Blob);  // the previous blob's bytes need not move along
        }
        Blob.resize(size_t(Length));
    });
}

/** The mesh stored under MeshKey, when its row is readable and it has triangles. Blob is the caller's
    buffer for the stored bytes: kept from row to row, it is reused by every blob that fits in it. */
bool ReadMesh(FSQLitePreparedStatement& SelectLength, FSQLitePreparedStatement& Select, int32 MeshKey, std::vector<uint8>& Blob,
              FDynamicMesh3& OutMesh)
{
    const UE::Tasks::TTask<void> Sizing = StartSizingBlob(Blob, StoredMeshDataLength(SelectLength, MeshKey));
    Select.Reset();
    Select.ClearBindings();
    const bool bRow = Select.SetBindingValueByIndex(1, MeshKey) && Select.Step() == ESQLitePreparedStatementStepResult::Row;
    Sizing.Wait();
    bool bRead = false;
    std::vector<uint8> Header;
    if (bRow && Select.GetColumnValueByName("header", Header) && Select.GetColumnValueByName("meshdata", Blob))
    {
        const bool bHeaderIsZero = Header.size() >= 4 && Header[0] == 0 && Header[1] == 0 && Header[2] == 0 && Header[3] == 0;
        bRead = bHeaderIsZero && !Blob.empty() && GeometryBuffersToMesh(Blob, OutMesh) && OutMesh.TriangleCount() > 0;
    }
    Select.Reset();
    return bRead;
}

/** A blob buffer is as large as the largest mesh: giving its pages back takes long enough to be felt
    at the end of an open, so a worker does it. */
void ReleaseInBackground(std::vector<uint8>&& Bytes)
{
    if (Bytes.capacity() == 0)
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
    std::vector<uint8> InfoBytes, MeshBlob;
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
        if (!ReadMesh(Get(SelectMeshDataLengthByKey), Get(SelectMeshByKey), Info->MeshKey, MeshBlob, Mesh))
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
    ReleaseInBackground(std::move(MeshBlob));
    return NumRestored > 0;
}
