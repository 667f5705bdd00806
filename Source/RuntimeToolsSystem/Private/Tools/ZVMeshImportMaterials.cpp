// Scene materials from a file's materials. The set is indexed by the mesh's material IDs, as the
// object's material slots are: Materials[ID] is the material of the triangles with that ID (null where
// an ID has none), so every triangle shows its own material whatever order the IDs were used in.

#include "Tools/ZVMeshImportUtils.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Image/ImageUtils.h"
#include "Materials/Material.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "ZorvaneIO/FileBytes.h"
#include "ZorvaneIO/GLTFBufferAccess.h"

#include <filesystem>
#include <unordered_map>

using namespace UE::Geometry;

namespace
{
// Bounds the memory that one stray ID can claim, since the Seen flags and the finished lists are
// all sized by the largest ID. IDs from this value up are ignored.
constexpr int32 MaxTrackedMaterialID = 1 << 16;

/** The non-negative material IDs of the mesh's triangles in order of first use (by triangle id). */
struct FUsedMaterialIDs
{
    std::vector<int32> InOrder;
    int32 Largest = -1;
};

// Each ID is recorded once, at the first triangle that uses it. False means there is nothing to
// make materials for: no material attribute, or no ID in range.
bool CollectUsedMaterialIDs(const FDynamicMesh3& Mesh, FUsedMaterialIDs& Used)
{
    const FDynamicMeshMaterialAttribute* IDs = Mesh.HasAttributes() ? Mesh.Attributes()->GetMaterialID() : nullptr;
    if (!IDs) return false;
    std::vector<bool> Seen;
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        const int32 ID = IDs->GetValue(Tid);
        if (ID < 0 || ID >= MaxTrackedMaterialID) continue;
        if (size_t(ID) >= Seen.size()) Seen.resize(size_t(ID) + 1, false);
        if (Seen[size_t(ID)]) continue;
        Seen[size_t(ID)] = true;
        Used.InOrder.push_back(ID);
        Used.Largest = std::max(Used.Largest, ID);
    }
    return !Used.InOrder.empty();
}

// Never leaves a list entry null merely because there is no scene or the scene returned no
// instance: the scene's selected material stands in.
UMaterialInterface* InstanceOrSelection(UZVSceneSubsystem* Scene, UZVMaterial* Material)
{
    UMaterialInterface* Instance = Scene ? Scene->FindOrCreateMaterialInstance(Material) : nullptr;
    return Instance ? Instance : ZV::GetSceneSelectedMaterial();
}

/** Lays out the set and the preview list by ID from the materials made for each ID. */
UZVMaterialSet* FinishSet(UZVSceneSubsystem* Scene, const FUsedMaterialIDs& Used, const std::vector<std::pair<int32, UZVMaterial*>>& ByID,
                          UZVMaterialSet* Set, std::vector<UMaterialInterface*>& ListOut)
{
    // The callers create the set before they know whether any ID has a material, so an unused one
    // is discarded here. ListOut stays empty, as the callers cleared it.
    if (ByID.empty())
    {
        Set->MarkAsGarbage();
        return nullptr;
    }
    // Both lists run to the largest used ID, including IDs that got no material, so every
    // collected ID is a valid index. With materials for IDs 0 and 3 there are four slots: 1 and 2
    // are null in the set and show the selected material in the list.
    Set->Materials.assign(size_t(Used.Largest) + 1, nullptr);
    ListOut.assign(size_t(Used.Largest) + 1, ZV::GetSceneSelectedMaterial());
    for (const auto& [ID, Material] : ByID)
    {
        Set->Materials[size_t(ID)] = Material;
        ListOut[size_t(ID)] = InstanceOrSelection(Scene, Material);
    }
    return Set;
}
} // namespace

// An ID leads to a material in two steps: it indexes the names used by the OBJ data, and the name
// is then looked up in the material library. An ID that fails either step is skipped and keeps its
// empty slot.
UZVMaterialSet* ZVMeshImportUtils::BuildOBJMaterialSet(const FZVAppImportMeshContent& Content, const FDynamicMesh3& Mesh,
                                                       UZVSceneSubsystem* Scene, std::vector<UMaterialInterface*>& ListOut)
{
    ListOut.clear();
    FUsedMaterialIDs Used;
    if (Content.OBJMaterials.empty() || !CollectUsedMaterialIDs(Mesh, Used)) return nullptr;

    std::unordered_map<std::string, int32> MaterialByName;
    // emplace does not overwrite, so when the library repeats a name, its first entry is used.
    for (size_t I = 0; I < Content.OBJMaterials.size(); ++I) MaterialByName.emplace(Content.OBJMaterials[I].Name, int32(I));

    UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Scene ? static_cast<UObject*>(Scene) : GetTransientPackage());
    std::unordered_map<int32, UZVMaterial*> MadeForLibraryIndex;
    std::vector<std::pair<int32, UZVMaterial*>> ByID;
    for (int32 ID : Used.InOrder)
    {
        if (size_t(ID) >= Content.OBJData.MaterialNames.size()) continue;
        const auto Found = MaterialByName.find(Content.OBJData.MaterialNames[size_t(ID)]);
        if (Found == MaterialByName.end()) continue;
        // IDs that lead to the same library entry share one material object. The lookup inserts
        // null for a new entry, and because Material is a reference, the assignment below stores
        // the new object in the map.
        UZVMaterial*& Material = MadeForLibraryIndex[Found->second];
        if (!Material)
        {
            const ZV::OBJMaterial& Source = Content.OBJMaterials[size_t(Found->second)];
            Material = NewObject<UZVMaterial>(Set);
            Material->Name = Source.Name;
            Material->MaterialType = EZVMaterialType::BaseColorOnly;
            Material->Metallic = Source.HasMetallic ? Source.Metallic : 0.0f;
            Material->Roughness = Source.HasRoughness ? Source.Roughness : 0.5f;
            // Passing an error code keeps the file check from throwing on a bad path. A missing
            // texture is not an error: the material is kept without an image.
            std::error_code Error;
            if (!Source.DiffuseTexture.empty() && std::filesystem::is_regular_file(Source.DiffuseTexture, Error) &&
                !FImageUtils::LoadImage(Source.DiffuseTexture.c_str(), Material->BaseColorImage))
            {
                // Discards whatever a failed load may have left, so the image is either fully
                // loaded or empty.
                Material->BaseColorImage = FImage();
            }
        }
        ByID.emplace_back(ID, Material);
    }
    return FinishSet(Scene, Used, ByID, Set, ListOut);
}

// Here an ID is directly an index into the document's materials, so no name lookup is needed.
// Since the collected IDs are distinct, each material is created at most once.
UZVMaterialSet* ZVMeshImportUtils::BuildGLTFMaterialSet(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers,
                                                        const FDynamicMesh3& Mesh, UZVSceneSubsystem* Scene,
                                                        std::vector<UMaterialInterface*>& ListOut)
{
    ListOut.clear();
    FUsedMaterialIDs Used;
    if (Document.materials.empty() || !CollectUsedMaterialIDs(Mesh, Used)) return nullptr;
    UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Scene ? static_cast<UObject*>(Scene) : GetTransientPackage());
    std::vector<std::pair<int32, UZVMaterial*>> ByID;
    for (int32 ID : Used.InOrder)
    {
        if (size_t(ID) >= Document.materials.size()) continue;
        ByID.emplace_back(ID, CreateMaterialFromGLTF(Document, Buffers, Document.materials[size_t(ID)], Set));
    }
    return FinishSet(Scene, Used, ByID, Set, ListOut);
}

// Always returns a material. Each missing or out-of-range link from texture to image ends the work
// early and keeps what has been set so far, so a broken texture reference costs only the image.
UZVMaterial* ZVMeshImportUtils::CreateMaterialFromGLTF(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers,
                                                       const ZV::GLTF::Material& Source, UZVMaterialSet* Set)
{
    UZVMaterial* Material = NewObject<UZVMaterial>(Set);
    Material->Name = Source.name.value_or(FString());
    Material->MaterialType = EZVMaterialType::BaseColorOnly;
    if (!Source.pbrMetallicRoughness) return Material;
    const ZV::GLTF::PbrMetallicRoughness& Pbr = *Source.pbrMetallicRoughness;
    // glTF defines both factors as 1 when they are left out, unlike the 0 and 0.5 used for OBJ
    // materials.
    Material->Metallic = float(Pbr.metallicFactor.value_or(1.0));
    Material->Roughness = float(Pbr.roughnessFactor.value_or(1.0));
    if (!Pbr.baseColorTexture) return Material;
    const int32 TextureIndex = Pbr.baseColorTexture->index;
    if (TextureIndex < 0 || size_t(TextureIndex) >= Document.textures.size()) return Material;
    const std::optional<int>& ImageIndex = Document.textures[size_t(TextureIndex)].source;
    if (!ImageIndex || *ImageIndex < 0 || size_t(*ImageIndex) >= Document.images.size()) return Material;
    std::vector<uint8_t> Bytes;
    // The bytes are decoded only if they were found. Not finding them leaves the image as it was,
    // while a failed decode resets it.
    if (GetGLTFImageBytes(Document, Buffers, Document.images[size_t(*ImageIndex)], Bytes) &&
        !FImageUtils::DecompressImage(Bytes.data(), int64(Bytes.size()), Material->BaseColorImage))
    {
        Material->BaseColorImage = FImage();
    }
    return Material;
}

// Gives the still encoded image bytes, from a buffer view if the image names one and otherwise
// from a file. An invalid buffer view returns false without trying the uri.
bool ZVMeshImportUtils::GetGLTFImageBytes(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers,
                                          const ZV::GLTF::Image& Image, std::vector<uint8_t>& BytesOut)
{
    BytesOut.clear();
    if (Image.bufferView)
    {
        ZV::GLTF::ByteRange Range;
        if (!ZV::GLTF::FindBufferViewBytes(Document, Buffers, *Image.bufferView, Range)) return false;
        BytesOut.assign(Range.data, Range.data + Range.size);
        return true;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Images embedded as data URIs are not decoded here and count as not found.
    if (!Image.uri || Image.uri->rfind("data:", 0) == 0) return false;
    const FString Path = ResolveReferencedFile(Document.baseFolder, Document.baseFolder, *Image.uri);
    return !Path.empty() && ZV::ReadFileBytes(Path, BytesOut);
}
