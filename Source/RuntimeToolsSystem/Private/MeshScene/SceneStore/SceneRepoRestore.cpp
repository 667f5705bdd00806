// Rebuilding scene objects from the store's file. Every row is outside input: a row whose values or
// records do not hold together is skipped, and no blob is read past its end.

#include "MeshScene/SceneStore/SceneRepoRecords.h"
#include "MeshScene/SceneStore/SceneRepoState.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSubsystem.h"

#include "GeometryBuffersConversion.h"
#include "Logging/Log.h"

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

/** The mesh stored under MeshKey, when its row is readable and it has triangles. */
bool ReadMesh(FSQLitePreparedStatement& Select, int32 MeshKey, FDynamicMesh3& OutMesh)
{
    Select.Reset();
    Select.ClearBindings();
    bool bRead = false;
    std::vector<uint8> Header, Blob;
    if (Select.SetBindingValueByIndex(1, MeshKey) && Select.Step() == ESQLitePreparedStatementStepResult::Row &&
        Select.GetColumnValueByName("header", Header) && Select.GetColumnValueByName("meshdata", Blob))
    {
        const bool bHeaderIsZero = Header.size() >= 4 && Header[0] == 0 && Header[1] == 0 && Header[2] == 0 && Header[3] == 0;
        bRead = bHeaderIsZero && !Blob.empty() && GeometryBuffersToMesh(Blob, OutMesh) && OutMesh.TriangleCount() > 0;
    }
    Select.Reset();
    return bRead;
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
        if (!ReadMesh(Get(SelectMeshByKey), Info->MeshKey, Mesh))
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
    return NumRestored > 0;
}
