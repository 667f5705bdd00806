/*
 * Supplies the materials that tools use for previews, selections, lines and brushes, and sets up
 * preview meshes. Plain materials come straight from the material registry, while adjustable ones
 * are dynamic instances created over a registry material and then given their parameters. The
 * instance helpers share one rule for ownership: the caller's outer is used, or the transient
 * package when there is none.
 */
#include "ToolSetupUtil.h"

#include "Components/BaseDynamicMeshComponent.h"
#include "Materials/Material.h"
#include "Materials/MaterialRegistry.h"
#include "PreviewMesh.h"
#include "UObject/Package.h"

namespace
{
// The transient package is not saved, so an instance made without an outer does not end up in an
// asset.
UObject* OuterOrTransient(UObject* Outer)
{
    return Outer ? Outer : GetTransientPackage();
}

// Returns null when no instance could be created. The tint goes through the "BaseColor" parameter,
// so it shows only if the parent's shading uses that name.
UMaterialInstanceDynamic* TintedInstance(UMaterialInterface* Parent, const FLinearColor& Color, UObject* Outer)
{
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Parent, OuterOrTransient(Outer));
    if (Instance)
    {
        Instance->SetVectorParameterValue(FName("BaseColor"), Color);
    }
    return Instance;
}
}

namespace ToolSetupUtil
{
UMaterialInterface* GetDefaultMaterial()
{
    return FMaterialRegistry::Get().GetDefaultSurfaceMaterial();
}

UMaterialInterface* GetDefaultWorkingMaterial(UObject* Outer)
{
    // A new instance is made on each call, so changing these settings for one caller does not
    // affect another's material or the shared default.
    UMaterialInstanceDynamic* Working = UMaterialInstanceDynamic::Create(GetDefaultMaterial(), OuterOrTransient(Outer));
    if (Working)
    {
        Working->Shader = EMaterialShader::Unlit;
        Working->bTranslucent = true;
        Working->bTwoSided = true;
        Working->bUseVertexColor = false;
        Working->SetVectorParameterValue(FName("BaseColor"), FLinearColor(1.0f, 0.45f, 0.05f, 1.0f));
        Working->SetScalarParameterValue(FName("Opacity"), 0.5f);
    }
    return Working;
}

UMaterialInstanceDynamic* GetSelectionMaterial(const FLinearColor& Color, UObject* Outer)
{
    UMaterial* Base = FMaterialRegistry::Get().FindMaterial("/MeshModelingToolsetExp/Materials/SelectionMaterial");
    return TintedInstance(Base, Color, Outer);
}

UMaterialInterface* GetDefaultLineComponentMaterial()
{
    return FMaterialRegistry::Get().FindMaterial("/MeshModelingToolsetExp/Materials/LineSetComponentMaterial");
}

UMaterialInterface* GetDefaultBrushVolumeMaterial()
{
    return FMaterialRegistry::Get().FindMaterial("/MeshModelingToolsetExp/Materials/BrushIndicatorMaterial");
}

UMaterialInstanceDynamic* GetSimpleCustomMaterial(const FLinearColor& Color, UObject* Outer)
{
    return TintedInstance(GetDefaultMaterial(), Color, Outer);
}

UMaterialInstanceDynamic* GetUVCheckerboardMaterial(float CheckerDensity, UObject* Outer)
{
    UMaterial* Base = FMaterialRegistry::Get().FindMaterial("/Game/RuntimeToolsFrameworkMaterials/M_Checker");
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Base, OuterOrTransient(Outer));
    // Density is set only on a created instance; otherwise null goes back to the caller.
    if (Instance)
    {
        Instance->SetScalarParameterValue(FName("Density"), CheckerDensity);
    }
    return Instance;
}

// Forwards to the component overload, which does its own null check, so a preview without a root
// component is left alone.
void ApplyRenderingConfigurationToPreview(UPreviewMesh* PreviewMesh)
{
    if (PreviewMesh)
    {
        ApplyRenderingConfigurationToPreview(PreviewMesh->GetRootComponent());
    }
}

void ApplyRenderingConfigurationToPreview(UBaseDynamicMeshComponent* Component)
{
    if (Component)
    {
        // Has the component compute tangents itself instead of relying on ones supplied with the
        // preview mesh.
        Component->SetTangentsType(EDynamicMeshComponentTangentsMode::AutoCalculated);
    }
}
}
