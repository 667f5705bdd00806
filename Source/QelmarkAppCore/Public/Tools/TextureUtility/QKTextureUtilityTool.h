#pragma once

// The "Tex Util" tool: whole-texture operations on the base-colour image of the first material of
// one mesh object, each run by Apply as one undo transaction: Expand (a larger square canvas that
// keeps the old pixels in place and rescales the UVs of that material's triangles to match, with
// optional UVs for triangles that had none), Resize (resample to a new square size), Clear (fill
// with one colour) and Set Alpha (overwrite only alpha). Nothing is pending; ending changes nothing.

#include "Image/Image.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"

#include <vector>

class UDynamicMeshSO;
class UWorld;

namespace UE::Geometry
{
class FDynamicMesh3;
}

enum class EQKTextureUtilityOperation : uint8
{
    Expand = 0,
    Resize = 1,
    Clear = 2,
    SetAlpha = 3,
};
DECLARE_ENUM(EQKTextureUtilityOperation);

class UQKTextureUtilityToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKTextureUtilityToolSettings, UInteractiveToolPropertySet)

    EQKTextureUtilityOperation Operation = EQKTextureUtilityOperation::Expand;
    int32 ExpandTextureSize = 1024;
    int32 ResizeTextureSize = 1024;
    bool bAutoUVUnsetTriangles = true;
    FLinearColor FillColor = FLinearColor(1, 1, 1, 1);
    float FillAlpha = 1.0f;
};

class UQKTextureUtilityTool : public UInteractiveTool
{
    OBJECT_BODY(UQKTextureUtilityTool, UInteractiveTool)

public:
    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;

    virtual void ResetSettingsToDefaults();
    void ApplyOperation();
    bool CanApplyOperation() const;
    /** Re-reads the first material's image size; true when it changed. */
    bool UpdateTextureDimensions();
    void UpdateExpandSizeOptions();

    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UDynamicMeshSO> TargetMeshSO;
    TObjectPtr<UQKTextureUtilityToolSettings> Settings;
    int32 CurrentTextureWidth = 0;
    int32 CurrentTextureHeight = 0;
    std::vector<int32> ExpandSizeOptions;
    std::vector<int32> ResizeSizeOptions;
    bool bHasUnsetUVTriangles = false;

private:
    void ApplySettingsFixUps(bool bFromReset);
};

class UQKTextureUtilityToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKTextureUtilityToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};

namespace QK
{
/** The UV part of Expand: compacts the mesh when needed, gives triangles without UVs (with
    bAutoUVUnset) new UVs packed into the strip right of the old texture, and scales by (ScaleU,
    ScaleV) the UVs of the triangles of material MaterialID (all triangles when the mesh has no
    material IDs). UV elements shared with triangles of other materials are split off first, so
    those keep their mapping. */
void ScaleUVsForExpandedTexture(UE::Geometry::FDynamicMesh3& Mesh, double ScaleU, double ScaleV, bool bAutoUVUnset,
                                int32 MaterialID = 0);
/** A Width x Height BGRA8 sRGB image whose every pixel is Color (bytes B, G, R, A in memory order). */
FImage MakeFilledImage(int32 Width, int32 Height, uint32 Color);
} // namespace QK
