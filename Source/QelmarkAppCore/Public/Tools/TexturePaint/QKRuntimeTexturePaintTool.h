#pragma once

// The "Texture Paint" tool: a soft round brush, or an image stamp from the user's stamp library,
// on the base-colour texture of one mesh object. The press starts a stroke, drags only record the
// pointer, and each tick samples the stroke once, places stamps by spacing (filling gaps), turns
// them to follow the stroke when asked, paints them into the texels the surface cache finds in the
// brush ball, and uploads the changed 64 x 64 tiles. The surface cache is built off the frame on a
// worker; strokes start once it is there. The release records one undo step with
// only the changed texels; a terminated stroke puts every texel back.

#include "Math/Frame3.h"
#include "Tasks/Task.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"
#include "PropertyTypes/ColorPalette.h"
#include "Tools/TexturePaint/QKRuntimeColorPaintTool.h"
#include "Tools/Stamps/QKStampLibrary.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "UObject/SoftObjectPtr.h"
#include "ZorvaneCore/TexelStampAccumulator.h"

#include <memory>
#include <unordered_set>
#include <vector>

class FQKTexturePaint_BrushColorChange;
class UBrushStampIndicator;

enum class EQKTexturePaintBrushAreaType : uint8
{
    /** Only triangles reachable from the triangle under the brush. */
    Connected = 0,
    /** Everything inside the brush sphere. */
    Volumetric = 1,
};
DECLARE_ENUM(EQKTexturePaintBrushAreaType);

class UQKRuntimeTexturePaintToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKRuntimeTexturePaintToolSettings, UInteractiveToolPropertySet)

    FLinearColor PaintColor = FLinearColor(1, 0, 0, 1);
    FLinearColor EraseColor = FLinearColor(1, 1, 1, 1);
    FZVColorPalette Palette;
    /** Normalised brush size, 0 to 1 (the world size grows with its square). */
    float BrushSize = 0.25f;
    /** Percent of the radius over which the brush fades. */
    int32 Falloff = 50;
    /** Percent; brush strength. */
    int32 Flow = 100;
    /** Percent; start delay and pointer smoothing. */
    int32 Lazyness = 25;
    /** Percent of the brush size between stamps. */
    int32 Spacing = 10;
    EQKTexturePaintBrushAreaType AreaType = EQKTexturePaintBrushAreaType::Volumetric;
    int32 ActiveStampIndex = -1;
    int32 Rotation = 0;
    bool bIgnoreFalloff = false;
    bool bAlignToStroke = false;
    float Alpha = 1.0f;
    FModelingToolsColorChannelFilter ChannelFilter = {true, true, true, false};
    bool bRestrictToUVIsland = false;
    bool bRestrictToGroup = false;
    bool bNearestFilter = false;
};

/** One brush sample: pointer ray and position, brush frame (target local space) and triangle. */
struct FQKPaintStampSample
{
    FRay WorldRay = FRay(FVector(0, 0, 0), FVector(0, 0, 1));
    FVector2D ScreenPosition = FVector2D(0, 0);
    UE::Geometry::FFrame3d Frame;
    int32 TriangleID = -1;
};

class UQKRuntimeTexturePaintTool : public UQKRuntimeColorPaintTool
{
    OBJECT_BODY(UQKRuntimeTexturePaintTool, UQKRuntimeColorPaintTool)

public:
    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;
    void ReleasePaintSurface() override;
    void BuildPaintSurface() override;

    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& Ray) override;
    bool OnUpdateHover(const FInputDeviceRay& Ray) override;
    void OnEndHover() override;
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& Ray) override;
    void OnClickPress(const FInputDeviceRay& Ray) override;
    void OnClickDrag(const FInputDeviceRay& Ray) override;
    void OnClickRelease(const FInputDeviceRay& Ray) override;
    void OnTerminateDragSequence() override;

    /** Behind the "Paint Stroke" record: a running stroke is cancelled first. */
    void ApplyBrushColorChange(const FQKTexturePaint_BrushColorChange& Change, bool bRevert);
    void PickColorUnderCursor(bool bErase) override;
    /** Restores the texels of the running stroke and uploads the texture; records nothing. */
    void CancelStroke();
    /** The brush diameter in target mesh units. */
    double GetBrushSize() const;

    /** One sample of the stroke at a pointer position (the tick's step). */
    void SampleStroke(const FVector2D& ScreenPosition, const FRay& WorldRay);
    /** Paints the queued stamps and uploads the changed tiles. */
    void ApplyPendingStamps();
    /** Hands the stamps waiting for their direction to the pending list, each turned along the
        stroke through its neighbours; all but the last unless bFinal. */
    void FlushAlignQueue(bool bFinal);

    /** The stamps the panel offers (all types); null before set-up and after shut-down. */
    const std::shared_ptr<FQKStampLibrary>& GetStampLibrary() const { return StampLibrary; }
    /** The panel's stamp choice: an index below -1 or past the library becomes -1 (the round brush);
        the change is broadcast to the settings' watchers. */
    void SetActiveStampIndex(int32 Index);

    const std::shared_ptr<FQKSurfaceCache>& GetSurfaceCache() const { return SurfaceCache; }
    /** The surface cache is built on a worker after each paint-surface build; strokes wait for it. */
    bool IsBuildingPaintSurface() const { return PendingSurfaceBuild.IsValid(); }
    /** Waits for a surface cache being built and takes it over (the tick does this once it is done). */
    void FinishPaintSurfaceBuild();
    const std::shared_ptr<ZV::unsafe_vector<ZV::Vector4f>>& GetTexelColors() const { return TexelColors; }

    TObjectPtr<UQKRuntimeTexturePaintToolSettings> Settings;
    TObjectPtr<UBrushStampIndicator> BrushIndicator;

protected:
    FString GetTextNamespace() const override { return "UQKRuntimeTexturePaintTool"; }

private:
    bool FindHitSample(const FRay& WorldRay, FQKPaintStampSample& OutSample, FVector2f* OutUV);
    FQuat FrameRotationForNormal(const FVector& LocalNormal) const;
    void PlaceStamp(const FQKPaintStampSample& Sample);
    /** False when the sample waits for the stroke's direction (align mode) and must not be placed. */
    bool AlignSampleToStroke(FQKPaintStampSample& Sample);
    void FindConnectedArea(const FQKPaintStampSample& Sample, double Radius);
    bool FilterBrushTexel(const FQKSurfaceTexel& Texel) const;
    double GetWorldBrushSize() const;

    double StrokeTime = 0.0;
    double LastSampleTime = -99999.0;
    FInputDeviceRay CurrentDeviceRay;
    FInputDeviceRay LastUsedDeviceRay;
    UE::Geometry::FFrame3d LastSampleFrame;
    UE::Geometry::FFrame3d LastStampFrame;
    FVector2f HoverUV = FVector2f(-1, -1);
    int32 HoverTriangleID = -1;
    double DistanceSinceLastStamp = 0.0;
    UE::Geometry::FFrame3d BrushWorldFrame;
    double MinBrushSize = 1.7976931348623157e308;
    double MaxBrushSize = -1.7976931348623157e308;
    std::vector<FQKPaintStampSample> PendingStamps;
    std::vector<FQKPaintStampSample> StrokeStamps;
    std::vector<FQKPaintStampSample> AlignQueue;
    FQKPaintStampSample AlignAnchorStamp;
    /** This stroke turns its stamps along the stroke. */
    bool bAlignStampsToStroke = false;
    /** 0: waiting for the first sample; 1 and up: waiting for 5 pixels of movement; -1: aligned. */
    int32 AlignAnchorState = -1;
    std::shared_ptr<FQKStampLibrary> StampLibrary;
    FQKPaintStampSample LastAppliedStamp;
    std::shared_ptr<FQKSurfaceCache> SurfaceCache;
    UE::Tasks::TTask<int32> PendingSurfaceBuild;
    std::shared_ptr<FQKSurfaceCache> PendingSurfaceCache;
    std::shared_ptr<ZV::unsafe_vector<ZV::Vector4f>> TexelColors;
    std::shared_ptr<ZV::TexelStampAccumulator> StrokeAccumulator;
    std::shared_ptr<ZV::ImageTileMask> DirtyTiles;
    std::vector<int32> ConnectedGrowQueue;
    std::unordered_set<int32> ConnectedTriangles;
    FVector TargetScale = FVector(1, 1, 1);
    // Restriction of the running stroke, taken at the press.
    int32 RestrictIsland = -1;
    int32 RestrictGroup = -1;
    bool bRestrictIsland = false;
    bool bRestrictGroup = false;
    ZV::unsafe_vector<std::int32_t> StampTexels;
    bool bBatchChanged = false;
};

class UQKRuntimeTexturePaintToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKRuntimeTexturePaintToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;

    FSoftObjectPath SourceMaterialPath = FSoftObjectPath("/Game/QelmContent/M_PixelPaint_BaseColor.M_PixelPaint_BaseColor");
    int32 InitialTextureSize = 2048;
};
