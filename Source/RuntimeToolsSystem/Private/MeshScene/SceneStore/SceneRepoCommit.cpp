// Writing the scene into the store's file. The whole save is one transaction: the old rows are
// deleted and the new ones written inside it, so a failed row or a crash leaves the previous save
// in place and a failure is never reported as success. A failed statement may already have ended
// the transaction (a trigger's RAISE(ROLLBACK), a full disk): every row written after it would then
// be committed on its own over the previous save, so the save stops at its first failure.

#include "MeshScene/SceneStore/SceneRepoRecords.h"
#include "MeshScene/SceneStore/SceneRepoState.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSubsystem.h"

#include "GeometryBuffersConversion.h"
#include "Logging/Log.h"

#include <limits>
#include <unordered_map>

namespace
{
using namespace ZV::SceneRecords;

// Gives every distinct material and image a row key, which is its position in Materials or Images.
// The lists hold plain pointers, so the scene's materials must outlive the save.
struct FNumberedMaterials
{
    std::vector<UZVMaterial*> Materials;
    /** ImageKey of each material in Materials, -1 without an image. */
    std::vector<int32> ImageKeys;
    // Points into the BaseColorImage of the materials, so no pixels are copied.
    std::vector<const FImage*> Images;
    std::unordered_map<const UZVMaterial*, int32> KeyOf;
};

// An image that fails this test is treated as absent, and its material gets image key -1.
bool HasStorableImage(const FImage& Image)
{
    return Image.SizeX >= 1 && Image.SizeY >= 1 && !Image.RawData.empty();
}

// Numbers materials in the order the objects use them. If A and C have images and B has none, the
// materials get keys 0, 1, 2 in the order A, B, C, and their image keys are 0, -1, 1.
FNumberedMaterials NumberMaterials(const std::vector<UZVSceneObject*>& Objects)
{
    FNumberedMaterials Numbered;
    for (UZVSceneObject* Object : Objects)
    {
        const UDynamicMeshSO* MeshObject = Cast<UDynamicMeshSO>(Object);
        const UZVMaterialSet* Set = MeshObject ? MeshObject->GetMaterialSet() : nullptr;
        if (!Set) continue;
        for (const TObjectPtr<UZVMaterial>& Entry : Set->Materials)
        {
            UZVMaterial* Material = Entry.Get();
            // Empty slots get no key, and a material shared by several slots or objects is
            // numbered only once.
            if (!Material || Numbered.KeyOf.contains(Material)) continue;
            Numbered.KeyOf[Material] = static_cast<int32>(Numbered.Materials.size());
            Numbered.Materials.push_back(Material);
            int32 ImageKey = -1;
            if (HasStorableImage(Material->BaseColorImage))
            {
                ImageKey = static_cast<int32>(Numbered.Images.size());
                Numbered.Images.push_back(&Material->BaseColorImage);
            }
            Numbered.ImageKeys.push_back(ImageKey);
        }
    }
    return Numbered;
}

/** Runs a statement whose parameters are bound, then rewinds it for the next row. */
bool RunAndReset(FSQLitePreparedStatement& Statement)
{
    const bool bDone = Statement.Execute();
    Statement.Reset();
    return bDone;
}
} // namespace

// Expects an open database and the lock already held, as CommitSceneState arranges. All material
// and image keys are fixed before the first insert, so material and object records can refer to
// rows by key.
bool SceneRepo::FState::Commit()
{
    // Reset before anything can fail, so the count never carries over from an earlier save.
    NumUnstoredObjects = 0;
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Database.BeginTransaction())
    {
        UE_LOG(LogTemp, Warning, "[SceneRepo::CommitSceneState] error starting the save: %s", Database.GetLastError().c_str());
        return false;
    }
    // Every loop below tests this flag, which is how the first failure keeps later rows from being
    // written.
    bool bSuccess = true;
    const std::pair<ESceneRepoStatement, const char*> Deletes[] = {
        {DeleteMeshes, "stored meshes"}, {DeleteObjects, "stored objects"},
        {DeleteImages, "stored images"}, {DeleteMaterials, "stored materials"}};
    for (const auto& [Which, Words] : Deletes)
    {
        if (!bSuccess) break;
        // Inside the transaction a failed delete would leave old rows beside the new ones, so
        // unlike a plain sequence of statements it fails the save.
        if (!RunAndReset(Get(Which)))
        {
            UE_LOG(LogTemp, Warning, "[SceneRepo::CommitSceneState] error clearing %s: %s", Words, Database.GetLastError().c_str());
            bSuccess = false;
        }
    }

    // Without a scene the list is empty, and the save then stores no rows.
    const std::vector<UZVSceneObject*> Objects = Scene ? Scene->GetAllObjects() : std::vector<UZVSceneObject*>();
    const FNumberedMaterials Numbered = NumberMaterials(Objects);

    FSQLitePreparedStatement& InsertImageRow = Get(InsertImage);
    for (int32 Key = 0; bSuccess && Key < static_cast<int32>(Numbered.Images.size()); ++Key)
    {
        const FImage& Image = *Numbered.Images[size_t(Key)];
        const int64 PixelBytes = static_cast<int64>(Image.RawData.size());
        // The limit is 2147483647 bytes. A 16384 x 16384 image at 8 bytes per pixel needs
        // 2147483648, one too many. This fails the whole save, since the loop condition sees
        // bSuccess false after the continue.
        if (PixelBytes > std::numeric_limits<int32>::max())
        {
            UE_LOG(LogTemp, Warning, "[SceneRepo::CommitSceneState] image %d size %lld exceeds 2GB blob limit; skipping", Key,
                   static_cast<long long>(PixelBytes));
            bSuccess = false;
            continue;
        }
        const std::vector<uint8> Info = EncodeImageInfo(Image);
        // SQLite refuses to bind to a statement that has been stepped and not reset.
        InsertImageRow.Reset();
        // Indices start at 1 and match ?1 to ?5 in the insert. The && chain stops at the first
        // binding that fails, and the row is then not run.
        const bool bBound = InsertImageRow.SetBindingValueByIndex(1, Key) &&
                            InsertImageRow.SetBindingValueByIndex(2, ImageInfoBytes) &&
                            InsertImageRow.SetBindingValueByIndex(3, Info) &&
                            InsertImageRow.SetBindingValueByIndex(4, PixelBytes) &&
                            InsertImageRow.SetBindingValueByIndex(5, std::span<const uint8>(Image.RawData), false);
        if (!bBound || !RunAndReset(InsertImageRow))
        {
            UE_LOG(LogTemp, Warning, "[SceneRepo::CommitSceneState] error storing image %d: %s", Key, Database.GetLastError().c_str());
            bSuccess = false;
        }
        // Resetting a SQLite statement keeps its bindings, so they are cleared separately;
        // otherwise the statement would hold on to this image's pixels after the row is done.
        InsertImageRow.ClearBindings();
    }

    FSQLitePreparedStatement& InsertMaterialRow = Get(InsertMaterial);
    for (int32 Key = 0; bSuccess && Key < static_cast<int32>(Numbered.Materials.size()); ++Key)
    {
        const UZVMaterial& Material = *Numbered.Materials[size_t(Key)];
        // The image key is the row number given by NumberMaterials, or -1 for a material without a
        // storable image.
        const std::vector<uint8> Info = EncodeMaterialInfo(
            {Numbered.ImageKeys[size_t(Key)], Material.Metallic, Material.Roughness, Material.Specular, Material.Name});
        const bool bBound = InsertMaterialRow.SetBindingValueByIndex(1, Key) &&
                            InsertMaterialRow.SetBindingValueByIndex(2, static_cast<int64>(Info.size())) &&
                            InsertMaterialRow.SetBindingValueByIndex(3, Info);
        if (!bBound || !RunAndReset(InsertMaterialRow))
        {
            UE_LOG(LogTemp, Warning, "[SceneRepo::CommitSceneState] error storing material %d: %s", Key, Database.GetLastError().c_str());
            bSuccess = false;
        }
    }

    FSQLitePreparedStatement& InsertMeshRow = Get(InsertMesh);
    FSQLitePreparedStatement& InsertObjectRow = Get(InsertObject);
    // The header column is NOT NULL, so four zero bytes are stored. The length 4 bound as
    // header_bytes below must change together with this size.
    const std::vector<uint8> MeshHeader(4, 0);
    // Shared by all objects so its allocation can be reused; it is cleared before each mesh.
    std::vector<uint8> MeshBlob;
    int32 MeshKey = 0;
    for (UZVSceneObject* Object : Objects)
    {
        if (!bSuccess) break;
        UDynamicMeshSO* MeshObject = Cast<UDynamicMeshSO>(Object);
        // Objects of other types are counted and left out, without failing the save.
        if (!MeshObject)
        {
            ++NumUnstoredObjects;
            continue;
        }
        // The key is taken before the mesh is known to be storable, so keys may have gaps: if the
        // second mesh yields no bytes, the stored keys are 0 and 2.
        const int32 ThisMeshKey = MeshKey++;
        bool bCompacted = false;
        MeshBlob.clear();
        MeshObject->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { MeshToGeometryBuffers(Mesh, MeshBlob, bCompacted); });
        // A mesh that produced no bytes gets neither a mesh row nor an object row, but the save
        // goes on.
        if (MeshBlob.empty())
        {
            ++NumUnstoredObjects;
            continue;
        }
        const bool bMeshBound = InsertMeshRow.SetBindingValueByIndex(1, ThisMeshKey) &&
                                InsertMeshRow.SetBindingValueByIndex(2, int64(4)) &&
                                InsertMeshRow.SetBindingValueByIndex(3, MeshHeader) &&
                                InsertMeshRow.SetBindingValueByIndex(4, static_cast<int64>(MeshBlob.size())) &&
                                InsertMeshRow.SetBindingValueByIndex(5, std::span<const uint8>(MeshBlob), false);
        const bool bMeshStored = bMeshBound && RunAndReset(InsertMeshRow);
        // Done on success and failure alike, because MeshBlob is cleared and refilled for the next
        // object.
        InsertMeshRow.ClearBindings();
        if (!bMeshStored)
        {
            UE_LOG(LogTemp, Warning, "[SceneRepo::CommitSceneState] error storing mesh %d): %s", ThisMeshKey, Database.GetLastError().c_str());
            bSuccess = false;
            // Skips the object row, which would name a mesh that was not stored; the check at the
            // top of the loop then ends it.
            continue;
        }

        FObjectInfo Info;
        const FTransform Transform = MeshObject->GetTransform();
        Info.Rotation = Transform.GetRotation();
        Info.Translation = Transform.GetTranslation();
        Info.Scale = Transform.GetScale3D();
        Info.MeshKey = ThisMeshKey;
        if (const UZVMaterialSet* Set = MeshObject->GetMaterialSet())
        {
            for (const TObjectPtr<UZVMaterial>& Entry : Set->Materials)
            {
                // Each slot keeps its position, since the lookup fails for an empty slot and
                // yields -1. Slots A, empty, B with keys 0 and 1 become 0, -1, 1.
                const auto Found = Numbered.KeyOf.find(Entry.Get());
                Info.MaterialKeys.push_back(Found != Numbered.KeyOf.end() ? Found->second : -1);
            }
        }
        const std::vector<uint8> InfoBytes = EncodeObjectInfo(Info);
        const FZVSceneObjectName Name = MeshObject->GetName();
        // The object's ID is the primary key, so under the table's REPLACE rule a second object
        // with the same ID would overwrite the first. The extended columns get length 0 and an
        // empty blob.
        const bool bObjectBound = InsertObjectRow.SetBindingValueByIndex(1, MeshObject->GetObjectID()) &&
                                  InsertObjectRow.SetBindingValueByIndex(2, EncodeObjectName(Name.BaseName, Name.Suffix)) &&
                                  InsertObjectRow.SetBindingValueByIndex(3, static_cast<int64>(InfoBytes.size())) &&
                                  InsertObjectRow.SetBindingValueByIndex(4, InfoBytes) &&
                                  InsertObjectRow.SetBindingValueByIndex(5, int64(0)) &&
                                  InsertObjectRow.SetBindingValueByIndex(6, std::span<const uint8>());
        if (!bObjectBound || !RunAndReset(InsertObjectRow))
        {
            UE_LOG(LogTemp, Warning, "[SceneRepo::CommitSceneState] error storing object %d): %s", MeshObject->GetObjectID(),
                   Database.GetLastError().c_str());
            bSuccess = false;
        }
    }

    // Rolling back also undoes the deletes, which brings back the rows of the previous save.
    if (!bSuccess)
    {
        Database.RollbackTransaction();
        return false;
    }
    // A failed commit can leave the SQLite transaction open, for example when the file is busy.
    // The explicit rollback ends it, so that the next save can begin its own.
    if (!Database.CommitTransaction())
    {
        UE_LOG(LogTemp, Warning, "[SceneRepo::CommitSceneState] error finishing the save: %s", Database.GetLastError().c_str());
        Database.RollbackTransaction();
        return false;
    }
    // The rows the restore could not read were replaced with the scene.
    NumSkippedRows = 0;
    return true;
}
