#pragma once

// The "Pixel Paint" tool: while the button is held over the mesh, the texel under the cursor takes
// the paint colour (the erase colour with Shift or Ctrl), one texel per frame, with a stroke
// opacity and a channel mask. A stroke is one undo record holding only the texels it changed; a
// terminated stroke puts them back. Suited to low-resolution textures, shown nearest-texel by default.

#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"
#include "PropertyTypes/ColorPalette.h"
#include "Tools/TexturePaint/QKRuntimeColorPaintTool.h"
#include "UObject/SoftObjectPtr.h"
#include "ZorvaneCore/Image4f.h"
#include "ZorvaneCore/PixelStampAccumulator.h"

#include <memory>
#include <vector>

class FQKPixelPaint_PixelsChange;

class UQKRuntimePixelPaintToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKRuntimePixelPaintToolSettings, UInteractiveToolPropertySet)

    FLinearColor PaintColor = FLinearColor(1, 0, 0, 1);
    FLinearColor EraseColor = FLinearColor(1, 1, 1, 1);
    FZVColorPalette Palette;
    float Alpha = 1.0f;
    FModelingToolsColorChannelFilter ChannelFilter = {true, true, true, false};
    bool bNearestFilter = true;
};

class UQKRuntimePixelPaintTool : public UQKRuntimeColorPaintTool
{
    OBJECT_BODY(UQKRuntimePixelPaintTool, UQKRuntimeColorPaintTool)

public:
    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;
    void BuildPaintSurface() override;

    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& Ray) override;
    bool OnUpdateHover(const FInputDeviceRay& Ray) override;
    void OnEndHover() override;
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& Ray) override;
    void OnClickPress(const FInputDeviceRay& Ray) override;
    void OnClickDrag(const FInputDeviceRay& Ray) override { LastDeviceRay = Ray.WorldRay; }
    void OnClickRelease(const FInputDeviceRay& Ray) override;
    void OnTerminateDragSequence() override;

    /** Behind the "Pixel Stroke" record: a running stroke is cancelled first. */
    void ApplyPixelsChange(const FQKPixelPaint_PixelsChange& Change, bool bRevert);
    void PickColorUnderCursor(bool bErase) override;
    /** Restores the texels of the running stroke; records nothing. */
    void CancelStroke();

    TObjectPtr<UQKRuntimePixelPaintToolSettings> Settings;

protected:
    FString GetTextNamespace() const override { return "UQKRuntimePixelPaintTool"; }

private:
    /** The texel under a preview hit, or false (no UVs, outside the texture). */
    bool FindTexelUnderHit(const struct FPreviewMeshRayHit& Hit, FIntPoint& OutTexel, FVector2f* OutUV, bool bWrap) const;
    void FlushPendingPixels();

    FRay LastDeviceRay;
    FVector2f HoverUV = FVector2f(-1, -1);
    FIntPoint HoverTexel = FIntPoint(-1, -1);
    int32 HoverTriangleID = -1;
    std::vector<FIntPoint> PendingPixels;
    std::shared_ptr<ZV::Image4f> LinearImage;
    std::shared_ptr<ZV::PixelStampAccumulator> StrokeAccumulator;
};

class UQKRuntimePixelPaintToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKRuntimePixelPaintToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;

    FSoftObjectPath SourceMaterialPath = FSoftObjectPath("/Game/QelmContent/M_PixelPaint_BaseColor.M_PixelPaint_BaseColor");
    int32 InitialTextureSize = 512;
};
