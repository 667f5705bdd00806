#pragma once

// UZVAppImportMeshTool ("Import Mesh"): brings one OBJ (with its MTL libraries), STL, glTF or GLB file
// into the scene as one new mesh object with its materials. It reads the file handed over by its
// builder, or asks for one, into a shared content record; a background-compute preview builds the
// mesh from it with the transform options; the first result of every read builds the materials; and
// accept creates the object in one "Import Mesh" undo transaction and selects it.

#include "CoreMinimal.h"
#include "Drawing/MeshElementsVisualizer.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"
#include "InteractiveToolQueryInterfaces.h"
#include "SceneView/ZVSceneViewInfo.h"
#include "Tools/ZVAppImportMeshContent.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <vector>

class FDynamicMeshOperator;
class FZVAppImportMeshOpFactory;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UMeshOpPreviewWithBackgroundCompute;
class UWorld;
class UZVMaterialSet;

class UZVAppImportMeshTool_TransformOptions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVAppImportMeshTool_TransformOptions, UInteractiveToolPropertySet)

    EZVAppImportMeshUpMode UpTransform = EZVAppImportMeshUpMode::Unmodified;
    EZVAppImportMeshHandedMode HandedTransform = EZVAppImportMeshHandedMode::RHStoLHS;
    bool bInvert = true;
    EZVAppImportMeshSourceUnits SourceUnits = EZVAppImportMeshSourceUnits::Centimeters;
    double Scale = 1.0;
    EZVAppImportMeshPivotMode PivotLocation = EZVAppImportMeshPivotMode::FromFile;
    bool bAutoPosition = false;
    bool bPlacementIsLocked = false;
};

class UZVAppImportMeshTool_OBJOptions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVAppImportMeshTool_OBJOptions, UInteractiveToolPropertySet)

    bool bIgnoreColors = false;
    bool bWeldVertices = false;
    EZVAppImportMeshGroupLayerType GroupMode = EZVAppImportMeshGroupLayerType::FromFile;
};

class UZVAppImportMeshTool_STLOptions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVAppImportMeshTool_STLOptions, UInteractiveToolPropertySet)

    bool bWeldVertices = true;
};

class UZVAppImportMeshTool_GLTFOptions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVAppImportMeshTool_GLTFOptions, UInteractiveToolPropertySet)

    bool bIgnoreColors = false;
    bool bIgnoreNormals = false;
    bool bIgnoreUVs = false;
    bool bWeldVertices = false;
};

class UZVAppImportMeshTool_VisualizationOptions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVAppImportMeshTool_VisualizationOptions, UInteractiveToolPropertySet)

    EZVAppImportMeshVisualizationMode VisualizationMode = EZVAppImportMeshVisualizationMode::Shaded;
    bool bShowWireframe = false;
    bool bShowBorders = true;
    bool bShowUVSeams = false;
    bool bShowNormalSeams = false;
};

/** The import preview's overlay drawer. */
class UZVAppMeshElementsVisualizerExt : public UMeshElementsVisualizer
{
    OBJECT_BODY(UZVAppMeshElementsVisualizerExt, UMeshElementsVisualizer)
};

class UZVAppImportMeshToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UZVAppImportMeshToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** A new tool that cancels when its file dialog is cancelled and does not place itself; it takes
        over (and clears) the pending import file, when that names an existing file, and the pending
        non-interactive flag. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
    /** Gives the preview the scene's selection material and the scene's display set-up. */
    void PostSetupTool(UInteractiveTool* Tool, const FToolBuilderState& SceneState) const override;
};

class UZVAppImportMeshTool : public UInteractiveTool, public IInteractiveToolCameraFocusAPI
{
    OBJECT_BODY(UZVAppImportMeshTool, UInteractiveTool)

    UZVAppImportMeshTool();
    ~UZVAppImportMeshTool() override;

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    void OnTick(float DeltaTime) override;
    bool HasAccept() const override { return true; }
    bool HasCancel() const override { return true; }
    /** True once a file has been read and the first preview of that read has arrived. */
    bool CanAccept() const override;

    bool SupportsWorldSpaceFocusBox() override { return true; }
    FBox GetWorldSpaceFocusBox() override;
    bool SupportsWorldSpaceFocusPoint() override { return false; }
    bool GetWorldSpaceFocusPoint(const FRay& WorldRay, FVector& PointOut) override;

    /** Reads Path when it names an existing file, else the file chosen in the open-file dialog. */
    virtual void SelectFile(const FString& Path);
    virtual void SetInitialFilePath(const FString& Path) { InitialFilePath = Path; }
    virtual void SetAutoPlaceOnLoad(bool bEnable) { bAutoPlaceOnLoad = bEnable; }
    virtual void SetCancelOnDialogCancel(bool bEnable) { bCancelOnDialogCancel = bEnable; }
    virtual void SetAutoAccept(bool bEnable) { bAutoAccept = bEnable; }
    /** Applies the visualisation options to the preview and the overlay drawer. */
    virtual void UpdateVisualization();

    /** Reads CurrentFilePath again with the reader of FormatType; true on success. */
    bool ReloadFile();
    bool LoadOBJFile();
    bool LoadSTLFile();
    bool LoadGLTFFile();
    bool LoadGLBFile();
    EZVAppImportMeshFormatType GetFormatType() const { return FormatType; }
    const FString& GetCurrentFilePath() const { return CurrentFilePath; }
    /** The content of the last successful read, or null. */
    std::shared_ptr<const FZVAppImportMeshContent> GetCurrentContent() const;
    /** The tool's message for the last failed read or refused accept; empty when there was none. */
    const FText& GetLastErrorMessage() const { return LastErrorMessage; }

    TObjectPtr<UZVAppImportMeshTool_TransformOptions> TransformOptions;
    TObjectPtr<UZVAppImportMeshTool_OBJOptions> OBJFormatOptions;
    TObjectPtr<UZVAppImportMeshTool_STLOptions> STLFormatOptions;
    TObjectPtr<UZVAppImportMeshTool_GLTFOptions> GLTFFormatOptions;
    TObjectPtr<UMeshOpPreviewWithBackgroundCompute> EditCompute;
    TObjectPtr<UZVAppImportMeshTool_VisualizationOptions> VisualizationOptions;
    TWeakObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UZVAppMeshElementsVisualizerExt> MeshElementsDisplay;
    TObjectPtr<UMaterialInstanceDynamic> ActiveMaterial;
    TObjectPtr<UZVMaterialSet> LoadedMaterialSet;

    /** Longest an accept waits for the preview of the latest read and options. */
    static constexpr double MaxFirstResultWaitSeconds = 5.0;

protected:
    void SetGLTFContent(EZVAppImportMeshFormatType Format, ZV::GLTF::Document&& Document, std::vector<std::vector<uint8_t>>&& Buffers);
    void OnPreviewOpCompleted(const FDynamicMeshOperator* Op);
    void TakeUpNewContent(std::shared_ptr<const FZVAppImportMeshContent> Content);
    void ReportReadFailure();
    /** True for a glTF 2.0 document; otherwise reports the version and answers false. */
    bool IsGLTF2(const ZV::GLTF::Document& Document);
    void ReportError(const FText& Message);
    /** Asks for a new preview of the current content and options. */
    void InvalidatePreview();
    /** Runs the preview's computation until the result of the latest read and options has arrived
        (bounded by MaxFirstResultWaitSeconds); false when it did not. */
    bool WaitForLatestResult();
    void CreateSceneObject(UE::Geometry::FDynamicMesh3&& Mesh);
    void SetFormatSetsEnabled(UInteractiveToolPropertySet* Enabled);
    FTransform GetPlacementTransform() const;

    FString LastFocusedFilePath;
    std::vector<UMaterialInterface*> PreviewMaterials;
    int32 ContentVersion = 0;
    int32 MaterialsVersion = -1;
    EZVAppImportMeshVisualizationMode CachedVisualizationMode = EZVAppImportMeshVisualizationMode::Shaded;
    FVector PlacementOrigin = FVector(0, 0, 0);
    FQuat PlacementRotation = FQuat::Identity;
    UE::Geometry::FAxisAlignedBox3d LocalBounds = UE::Geometry::FAxisAlignedBox3d::Empty();
    std::shared_ptr<FZVAppImportMeshOpFactory> OperatorFactory;
    bool bCancelOnDialogCancel = false;
    FString InitialFilePath;
    FString CurrentFilePath;
    FString ObjectBaseName;
    EZVAppImportMeshFormatType FormatType = EZVAppImportMeshFormatType::OBJFormat;
    FViewCameraState CameraState;
    FZVSceneViewInfo SceneViewInfo;
    bool bHaveViewInfo = false;
    bool bAutoPlaceOnLoad = true;
    bool bPendingAutoPlacement = false;
    bool bAwaitingFirstResult = false;
    /** True from an invalidation of the preview until its result has arrived. */
    bool bAwaitingLatestResult = false;
    bool bAutoAccept = false;
    bool bPendingAutoAccept = false;
    /** True when the latest delivered preview holds at least one triangle. */
    bool bHaveNonEmptyResult = false;
    FText LastErrorMessage;
    FDelegateHandle OpCompletedHandle;
};
