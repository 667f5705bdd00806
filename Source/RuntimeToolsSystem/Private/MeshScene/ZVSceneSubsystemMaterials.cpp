/*
 * Builds the scene's material instances and pushes the view settings into them. A handful of
 * standard materials are loaded once; beyond those, each UZVMaterial gets one cached instance in
 * ZVMaterialToMID, and callers can ask for separate derived instances, which are tracked in a list
 * until released. New instances start with the current wireframe and vertex color switches, and
 * ApplyViewSettingsToMaterials later walks the standards, the cache and the list to keep them in
 * step. An instance outside those three places would miss a settings change.
 */
#include "MeshScene/ZVSceneSubsystem.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSettings.h"
#include "Components/BaseDynamicMeshComponent.h"

#include "Engine/Texture2D.h"
#include "Materials/Material.h"
#include "Materials/MaterialParameterNames.h"
#include "Materials/MaterialRegistry.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char* TexturedMaterialPath = "/Game/RuntimeToolsFrameworkMaterials/TexturedObjectMaterial.TexturedObjectMaterial";

// A missing asset falls back to the engine's default surface material, so the standard materials
// can still be built on something.
UMaterialInterface* LoadMaterialOrDefault(const char* Path)
{
    UMaterialInterface* Material = LoadObject<UMaterialInterface>(nullptr, Path);
    return Material ? Material : FMaterialRegistry::Get().GetDefaultSurfaceMaterial();
}

// The material parameter is a scalar, so the setting is passed as 1 or 0.
float WireframeSwitch()
{
    return UZVSceneSettings::GetShowWireframe() ? 1.0f : 0.0f;
}

float VertexColorSwitch()
{
    return UZVSceneSettings::GetMeshColorOverrideMode() == EZVMeshColorOverrideMode::FaceGroups ? 1.0f : 0.0f;
}

void ApplyViewSwitches(UMaterialInstanceDynamic* Instance, float Wireframe, float VertexColor)
{
    if (Instance)
    {
        Instance->SetScalarParameterValue(FName(MaterialParameterNames::EnableWireframe), Wireframe);
        Instance->SetScalarParameterValue(FName(MaterialParameterNames::EnableVertexColor), VertexColor);
    }
}
}

void UZVSceneSubsystem::LoadStandardMaterials()
{
    // Each call makes a new instance owned by this subsystem, so parameter changes do not touch
    // the loaded asset.
    const auto MakeInstance = [this](const char* Path) {
        return UMaterialInstanceDynamic::Create(LoadMaterialOrDefault(Path), this);
    };
    StandardMeshMaterial = MakeInstance("/Game/RuntimeToolsFrameworkMaterials/DefaultObjectMaterial");
    StandardModelGridMaterial = MakeInstance("/Game/RuntimeToolsFrameworkMaterials/M_ModelGridDefault");
    SelectedMaterial = MakeInstance("/Game/RuntimeToolsFrameworkMaterials/SelectedMaterial");
    MeshSelectionMaterial = MakeInstance("/Game/RuntimeToolsFrameworkMaterials/M_MeshSelection");
    SectionPlaneMaterial = MakeInstance("/Game/RuntimeToolsFrameworkMaterials/M_SectionPlane");
    WireframeMaterial = LoadMaterialOrDefault("/Game/RuntimeToolsFrameworkMaterials/WireframeMaterial");
    // Both defaults must be set after the materials above exist. The vertex color default is the
    // StandardMeshMaterial instance itself, so switches applied to that instance reach components
    // using the default too.
    UBaseDynamicMeshComponent::SetDefaultWireframeMaterial(WireframeMaterial.Get());
    UBaseDynamicMeshComponent::SetDefaultVertexColorMaterial(StandardMeshMaterial.Get());
    // The saved view settings hold from the first frame: a wireframe switched on in an earlier
    // session shows on the first object, not only after the next toggle.
    ApplyViewSwitchesToStandardMaterials(WireframeSwitch(), VertexColorSwitch());
}

// Only these three standards receive the switches; the grid, section plane and wireframe materials
// are left as loaded. ApplyViewSwitches skips a null entry, so a standard that has not been
// created does no harm here.
void UZVSceneSubsystem::ApplyViewSwitchesToStandardMaterials(float Wireframe, float VertexColor)
{
    for (UMaterialInstanceDynamic* Standard : {StandardMeshMaterial.Get(), SelectedMaterial.Get(), MeshSelectionMaterial.Get()})
    {
        ApplyViewSwitches(Standard, Wireframe, VertexColor);
    }
}

UTexture2D* UZVSceneSubsystem::CreateTextureFromImage(const FImage& Image)
{
    if (Image.SizeX < 1 || Image.SizeY < 1)
    {
        return nullptr;
    }
    // Source points at the caller's image when it is already BGRA8 in sRGB, which saves a copy.
    // Converted is declared outside the branch because Source may point at it until the pixels are
    // copied.
    const FImage* Source = &Image;
    FImage Converted;
    if (Image.Format != ERawImageFormat::BGRA8 || Image.GammaSpace != EGammaSpace::sRGB)
    {
        if (!Image.CopyTo(Converted, ERawImageFormat::BGRA8, EGammaSpace::sRGB))
        {
            return nullptr;
        }
        Source = &Converted;
    }
    // Four bytes per pixel, computed in 64 bits: 512 x 256 needs 524288 bytes, while 32768 x 32768
    // needs 4294967296, which would overflow 32 bits. A buffer shorter than this is refused, since
    // the copy below would read past its end.
    const int64 NumBytes = int64(Source->SizeX) * int64(Source->SizeY) * 4;
    if (static_cast<int64>(Source->RawData.size()) < NumBytes)
    {
        return nullptr;
    }
    UTexture2D* Texture = UTexture2D::CreateTransient(Source->SizeX, Source->SizeY);
    if (!Texture)
    {
        return nullptr;
    }
    std::memcpy(Texture->GetPixels().data(), Source->RawData.data(), static_cast<size_t>(NumBytes));
    // Must follow the copy, so that the resource is built from the filled pixels.
    Texture->UpdateResource();
    return Texture;
}

void UZVSceneSubsystem::ApplyDescriptionToInstance(UZVMaterial* Material, UMaterialInstanceDynamic* Instance) const
{
    // An image without pixels is skipped before any texture is made; the three scalars are set
    // either way.
    if (Material->BaseColorImage.SizeX >= 1 && Material->BaseColorImage.SizeY >= 1)
    {
        if (UTexture2D* Texture = CreateTextureFromImage(Material->BaseColorImage))
        {
            Instance->SetTextureParameterValue(FName(MaterialParameterNames::BaseColor), Texture);
        }
    }
    Instance->SetScalarParameterValue(FName(MaterialParameterNames::Metallic), Material->Metallic);
    Instance->SetScalarParameterValue(FName(MaterialParameterNames::Roughness), Material->Roughness);
    Instance->SetScalarParameterValue(FName(MaterialParameterNames::Specular), Material->Specular);
}

UMaterialInstanceDynamic* UZVSceneSubsystem::MakeDescriptionInstance(UZVMaterial* Material)
{
    // There is no fallback to the default material here: if the textured material cannot be loaded
    // the result is null, and both public creators pass that null on to their caller.
    UMaterialInterface* Parent = LoadObject<UMaterialInterface>(nullptr, TexturedMaterialPath);
    UMaterialInstanceDynamic* Instance = Parent ? UMaterialInstanceDynamic::Create(Parent, this) : nullptr;
    if (!Instance)
    {
        return nullptr;
    }
    ApplyDescriptionToInstance(Material, Instance);
    ApplyViewSwitches(Instance, WireframeSwitch(), VertexColorSwitch());
    return Instance;
}

UMaterialInstanceDynamic* UZVSceneSubsystem::FindOrCreateMaterialInstance(UZVMaterial* Material)
{
    if (!Material)
    {
        return nullptr;
    }
    if (const auto Found = ZVMaterialToMID.find(Material); Found != ZVMaterialToMID.end())
    {
        return Found->second.Get();
    }
    UMaterialInstanceDynamic* Instance = MakeDescriptionInstance(Material);
    // A failure is not cached, so a later call for the same material tries again. Once stored,
    // repeated calls return the same instance.
    if (Instance)
    {
        ZVMaterialToMID.emplace(Material, Instance);
    }
    return Instance;
}

// Every successful call makes a new instance, even for the same material, so a caller can change
// its parameters without affecting the cached one. Pair it with ReleaseDerivedMaterialInstance, or
// the list keeps growing.
UMaterialInstanceDynamic* UZVSceneSubsystem::CreateDerivedMaterialInstance(UZVMaterial* Material)
{
    UMaterialInstanceDynamic* Instance = Material ? MakeDescriptionInstance(Material) : nullptr;
    if (Instance)
    {
        TrackedDerivedMIDs.push_back(Instance);
    }
    return Instance;
}

void UZVSceneSubsystem::ReleaseDerivedMaterialInstance(UMaterialInstanceDynamic* Instance)
{
    if (!Instance)
    {
        return;
    }
    // The match is overwritten by the last entry and the tail dropped, so nothing is shifted but
    // the order changes: releasing A from A, B, C leaves C, B. An untracked instance is ignored.
    const auto Found = std::find_if(TrackedDerivedMIDs.begin(), TrackedDerivedMIDs.end(),
                                    [Instance](const auto& Tracked) { return Tracked.Get() == Instance; });
    if (Found != TrackedDerivedMIDs.end())
    {
        *Found = TrackedDerivedMIDs.back();
        TrackedDerivedMIDs.pop_back();
    }
}

// Refreshes the cached instance in place, so whatever already uses it sees the new values. A
// material that has no instance yet gets none here, and derived instances are not reached.
void UZVSceneSubsystem::UpdateMaterialInstance(UZVMaterial* Material)
{
    const auto Found = Material ? ZVMaterialToMID.find(Material) : ZVMaterialToMID.end();
    if (Found != ZVMaterialToMID.end() && Found->second)
    {
        ApplyDescriptionToInstance(Material, Found->second.Get());
    }
}

void UZVSceneSubsystem::ApplyViewSettingsToMaterials()
{
    const float Wireframe = WireframeSwitch();
    const float VertexColor = VertexColorSwitch();
    ApplyViewSwitchesToStandardMaterials(Wireframe, VertexColor);
    for (const auto& [Material, Instance] : ZVMaterialToMID)
    {
        ApplyViewSwitches(Instance.Get(), Wireframe, VertexColor);
    }
    for (const auto& Instance : TrackedDerivedMIDs)
    {
        ApplyViewSwitches(Instance.Get(), Wireframe, VertexColor);
    }
    // Flat shading and color overrides live on the mesh components rather than in the materials,
    // so the objects need their own pass.
    ApplyViewSettingsToObjects(GetAllObjects());
}

void UZVSceneSubsystem::ApplyViewSettingsToObjects(const std::vector<UZVSceneObject*>& Objects)
{
    const bool bFlatShading = UZVSceneSettings::GetFlatShading();
    const bool bShowBoundaries = UZVSceneSettings::GetShowBoundaries();
    // The same test as in VertexColorSwitch; the two must agree, so that components and materials
    // switch to group colors together.
    const bool bGroupColors = UZVSceneSettings::GetMeshColorOverrideMode() == EZVMeshColorOverrideMode::FaceGroups;
    for (UZVSceneObject* Object : Objects)
    {
        UDynamicMeshSO* Mesh = Cast<UDynamicMeshSO>(Object);
        if (!Mesh)
        {
            continue;
        }
        if (UDynamicMeshComponent* Component = Mesh->GetDynamicMeshComponent())
        {
            Component->SetEnableFlatShading(bFlatShading);
            Component->SetColorOverrideMode(bGroupColors ? EDynamicMeshComponentColorOverrideMode::Polygroups
                                                         : EDynamicMeshComponentColorOverrideMode::None);
        }
        // Fed by the boundaries setting. The wireframe setting reaches meshes through the material
        // scalar instead.
        Mesh->SetShowWireframe(bShowBoundaries);
    }
}

// Null when there is no scene subsystem, so callers have to check the result.
UMaterialInterface* ZV::GetSceneSelectedMaterial()
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    return Scene ? Scene->SelectedMaterial.Get() : nullptr;
}
