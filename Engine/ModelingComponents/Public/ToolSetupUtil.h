#pragma once

// ToolSetupUtil: the materials tools show their previews with, and the common display set-up of a
// tool's preview mesh. Material instances are made with the given outer (the tool manager or the
// tool), so they live as long as it; a null outer uses the transient package.

#include "CoreMinimal.h"

class UMaterialInterface;
class UMaterialInstanceDynamic;
class UPreviewMesh;
class UBaseDynamicMeshComponent;

namespace ToolSetupUtil
{
/** The engine's default lit surface material. */
UMaterialInterface* GetDefaultMaterial();
/** The translucent material a background preview shows while a computation takes long. */
UMaterialInterface* GetDefaultWorkingMaterial(UObject* Outer = nullptr);
/** The selection overlay material ("/MeshModelingToolsetExp/Materials/SelectionMaterial"), tinted Color. */
UMaterialInstanceDynamic* GetSelectionMaterial(const FLinearColor& Color, UObject* Outer = nullptr);
/** The material of tool lines ("/MeshModelingToolsetExp/Materials/LineSetComponentMaterial"). */
UMaterialInterface* GetDefaultLineComponentMaterial();
/** The brush indicator material ("/MeshModelingToolsetExp/Materials/BrushIndicatorMaterial"). */
UMaterialInterface* GetDefaultBrushVolumeMaterial();
/** A plain lit material of one colour. */
UMaterialInstanceDynamic* GetSimpleCustomMaterial(const FLinearColor& Color, UObject* Outer = nullptr);
/** The UV checkerboard with CheckerDensity squares per UV unit. */
UMaterialInstanceDynamic* GetUVCheckerboardMaterial(float CheckerDensity, UObject* Outer = nullptr);

/** The standard display set-up of tool previews: tangents computed from the mesh. */
void ApplyRenderingConfigurationToPreview(UPreviewMesh* PreviewMesh);
void ApplyRenderingConfigurationToPreview(UBaseDynamicMeshComponent* Component);
}
