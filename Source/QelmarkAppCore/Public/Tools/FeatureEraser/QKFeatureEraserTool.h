#pragma once

// The "Feature Eraser" tool: removes a selected feature from a textured mesh object. The selected
// triangles are deleted, the holes filled with smooth new triangles, the fill flattened into a new
// UV island beside the existing UVs and its texels painted orange; "Generate Infill" asks an image
// model (local diffusion or the hosted queue) to paint the island so that it continues the
// surrounding surface. The object stays untouched until accept, which writes the mesh and the
// texture as one undo transaction; cancel leaves object and material as they were.

#include "Image/Image.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolChange.h"
#include "Math/Frame3.h"
#include "Tasks/Task.h"
#include "Tools/FeatureEraser/QKFeatureEraserFillRegion.h"
#include "Tools/FeatureEraser/QKFeatureEraserInfill.h"
#include "Tools/TexturePaint/QKTextureEditChanges.h"

#include <memory>
#include <vector>

class UDynamicMeshSO;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UPreviewMesh;
class UTexture2D;
class UWorld;
class UZVMaterial;

enum class EQKFeatureEraserInfillModel : uint8
{
    SD2 = 0,
    Flux = 1,
    FalQwen = 2,
    FalNanoBanana = 3,
    FalBria = 4,
    FalFluxProFill = 5,
    LocalKlein = 6,
};
DECLARE_ENUM(EQKFeatureEraserInfillModel);

class UQKFeatureEraserToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKFeatureEraserToolSettings, UInteractiveToolPropertySet)

    float FillSmoothness = 0.2f;
    float FillDensity = 1.0f;
    int32 NormalSmoothingRounds = 5;
    /** At least 0.01 is used. */
    float UVDensityScale = 1.0f;
    float IslandMargin = 0.02f;
    EQKFeatureEraserInfillModel InfillModel = EQKFeatureEraserInfillModel::LocalKlein;
    FString PromptText;
    /** At least 1.25 is used. */
    float ContextRadiusScale = 3.0f;
    /** Clamped to 0..32. */
    int32 MaskExpansion = 4;
    /** Clamped to 0..128. */
    int32 TextureBleedDistance = 24;
    bool bToneMatchInfill = true;
    bool bShowExpMapPreview = false;
    /** Folder for the images of each infill (source, mask, answers, output) when investigating a
        model; empty (the default) writes none. */
    FString DebugImageFolder;
};

/** The base-colour image of a material before and after an accepted erase. */
class FQKFeatureEraser_BaseColorChange : public FQKZVMaterialBaseColorChangeBase
{
public:
    bool HasExpired(UObject* Object) const override { (void)Object; return false; }
    FString ToString() const override { return "FQKFeatureEraser_BaseColorChange"; }
};

class UQKFeatureEraserTool : public UInteractiveTool
{
    OBJECT_BODY(UQKFeatureEraserTool, UInteractiveTool)

    UQKFeatureEraserTool();
    ~UQKFeatureEraserTool() override;

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    /** Takes a finished fill-region build. */
    void OnTick(float DeltaTime) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return bCanAccept; }

    virtual void ResetSettingsToDefaults();

    /** Panel commands. */
    void GrowSelection() { ChangeSelectionByOneRing(true); }
    void ShrinkSelection() { ChangeSelectionByOneRing(false); }
    void GenerateInfill();

    /** Starts rebuilding FillMesh, the island and the orange working texture from the object and
        the erase list on a worker; the result is taken at a later tick (IsRebuildingFillRegion says
        when). Until then there is nothing to accept or infill. The object itself is not changed. */
    void RebuildFillRegion();
    bool IsRebuildingFillRegion() const { return bRebuildPending || bRebuildQueued; }
    /** Composites the stored answer into WorkingTexture again (bleed and tone settings). */
    void ApplyInfillResult();
    void UpdateExpMapPreview();
    void UpdatePreviewMaterials();
    void ShowPreview();

    bool IsInfillRunning() const { return bInfillRunning; }
    bool HasInfillResult() const { return bHasInfillResult; }
    const std::shared_ptr<UE::Geometry::FDynamicMesh3>& GetFillMesh() const { return FillMesh; }
    const std::vector<int32>& GetFillTriangles() const { return FillTriangles; }
    const std::vector<int32>& GetEraseSelection() const { return EraseSelection; }
    const FImage& GetWorkingTexture() const { return WorkingTexture; }
    bool IsWorkingTextureDirty() const { return bWorkingTextureDirty; }
    const FQKInfillResult& GetInfillResult() const { return InfillResult; }
    const std::shared_ptr<UE::Geometry::FDynamicMesh3>& GetContextPatchMesh() const { return ContextPatchMesh; }
    /** The picture side the chosen model gets: 1024 hosted, the local model's default size else. */
    int32 GetInfillImageSize() const;

    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UDynamicMeshSO> TargetMeshSO;
    TObjectPtr<UQKFeatureEraserToolSettings> Settings;
    TObjectPtr<UPreviewMesh> PreviewMesh;
    TObjectPtr<UTexture2D> IslandPreviewTexture;
    TObjectPtr<UMaterialInstanceDynamic> IslandPreviewMID;
    TObjectPtr<UPreviewMesh> ExpMapPreviewMesh;
    TObjectPtr<UMaterialInterface> ExpMapCheckerMaterial;

private:
    struct FInfillRequest;

    void ChangeSelectionByOneRing(bool bGrow);
    void StartRebuildTask();
    void TakeFillRegion(QK::FeatureEraser::FFillRegionResult&& Result);
    UZVMaterial* GetFirstMaterial() const;
    void CommitAccept();
    bool SendInfillRequest(const QK::FeatureEraser::FInfillPicture& Picture, int32 ImageSize);
    void OnInfillResult(FInfillRequest& Request, bool bSuccess, const FImage& Image);
    void SaveDebugImage(const FImage& Image, const char* FileName) const;

    UE::Tasks::TTask<QK::FeatureEraser::FFillRegionResult> RebuildTask;
    bool bRebuildPending = false;
    bool bRebuildQueued = false;
    bool bInfillRunning = false;
    bool bHasInfillResult = false;
    bool bShutDown = false;
    FQKInfillResult InfillResult;
    std::vector<int32> EraseSelection;
    std::shared_ptr<UE::Geometry::FDynamicMesh3> ContextPatchMesh;
    bool bCanAccept = false;
    std::shared_ptr<UE::Geometry::FDynamicMesh3> FillMesh;
    std::vector<int32> FillTriangles;
    FImage WorkingTexture;
    bool bWorkingTextureDirty = false;
    UE::Geometry::FFrame3d IslandFrame;
};

class UQKFeatureEraserToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKFeatureEraserToolBuilder, UInteractiveToolBuilder)

    /** One mesh object with a triangle selection. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    FText GetStartRequirement() const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
