#pragma once

// The tool core's mesh import tool: brings one Wavefront OBJ file into the world as a new mesh
// object. It takes a path from its host or asks for one, reads the file into a shared record, builds
// the preview on the background compute with the chosen units, axes, orientation, pivot and polygroup
// source, places the preview in front of the camera, shows element overlays and a colour mode, and on
// accept creates the object through the modeling-object creation interface in one undo transaction.
// No palette registers this tool; a host registers its builder.

#include "CoreMinimal.h"
#include "Drawing/MeshElementsVisualizer.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolQueryInterfaces.h"
#include "PropertySets/CreateMeshObjectTypeProperties.h"
#include "SceneView/ZVSceneViewInfo.h"
#include "ToolContextInterfaces.h"
#include "Engine/World.h"
#include "UObject/WeakObjectPtr.h"
#include "Math/AxisAlignedBox.h"
#include "Math/Frame3.h"

#include <memory>
#include <vector>

class FImportMeshOpFactory;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UMeshOpPreviewWithBackgroundCompute;

enum class EImportMeshToolFormatType : uint8
{
    OBJFormat = 0,
    /** Never chosen: only OBJ files are read. */
    STLFormat = 1,
};
DECLARE_ENUM(EImportMeshToolFormatType);

enum class EImportMeshToolGroupLayerType : uint8
{
    FromFile = 0,
    PerPolygon = 1,
    ConnectedComponents = 2,
    UVIslands = 3,
};
DECLARE_ENUM(EImportMeshToolGroupLayerType);

enum class EImportMeshHandedMode : uint8
{
    Unmodified = 0,
    RHStoLHS = 1,
};
DECLARE_ENUM(EImportMeshHandedMode);

enum class EImportMeshToolPivotMode : uint8
{
    FromFile = 0,
    Center = 1,
    Base = 2,
};
DECLARE_ENUM(EImportMeshToolPivotMode);

enum class EImportMeshToolSourceUnits : uint8
{
    Centimeters = 0,
    Meters = 1,
    Millimeters = 2,
    Inches = 3,
    Feet = 4,
};
DECLARE_ENUM(EImportMeshToolSourceUnits);

enum class EImportMeshToolUpMode : uint8
{
    Unmodified = 0,
    YUpToZUp = 1,
};
DECLARE_ENUM(EImportMeshToolUpMode);

enum class EImportMeshToolVisualizationMode : uint8
{
    Shaded = 0,
    VertexColors = 1,
    Polygroups = 2,
};
DECLARE_ENUM(EImportMeshToolVisualizationMode);

class UImportMeshTool;

class UImportMeshTool_ImportFunctions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UImportMeshTool_ImportFunctions, UInteractiveToolPropertySet)

    /** File name (with extension, without folder) of the file last read; read-only. */
    FString CurFileName;
    /** Set by the tool's Setup. */
    TWeakObjectPtr<UImportMeshTool> ParentTool;

    /** Opens the file dialog through the tool, while it lives. */
    void SelectMesh();
};

class UImportMeshTool_OBJOptions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UImportMeshTool_OBJOptions, UInteractiveToolPropertySet)

    /** Kept as an option; a change re-reads the file. */
    bool bIgnoreColors = false;
    EImportMeshToolGroupLayerType GroupMode = EImportMeshToolGroupLayerType::FromFile;
};

class UImportMeshTool_TransformOptions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UImportMeshTool_TransformOptions, UInteractiveToolPropertySet)

    EImportMeshToolUpMode UpTransform = EImportMeshToolUpMode::Unmodified;
    EImportMeshHandedMode HandedTransform = EImportMeshHandedMode::RHStoLHS;
    /** Reverses triangle orientation, combined with the handedness mirror. */
    bool bInvert = true;
    EImportMeshToolSourceUnits SourceUnits = EImportMeshToolSourceUnits::Centimeters;
    double Scale = 1.0;
    EImportMeshToolPivotMode PivotLocation = EImportMeshToolPivotMode::FromFile;
    /** Keeps re-placing the preview in front of the camera every tick; not editable. */
    bool bAutoPosition = false;
    /** Stored only; not editable. */
    bool bPlacementIsLocked = false;
};

class UImportMeshTool_VisualizationOptions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UImportMeshTool_VisualizationOptions, UInteractiveToolPropertySet)

    EImportMeshToolVisualizationMode VisualizationMode = EImportMeshToolVisualizationMode::Shaded;
    bool bShowWireframe = false;
    bool bShowBorders = false;
    bool bShowUVSeams = false;
    bool bShowNormalSeams = false;
};

class UImportMeshTool_CreateMeshProperties : public UCreateMeshObjectTypeProperties
{
    OBJECT_BODY(UImportMeshTool_CreateMeshProperties, UCreateMeshObjectTypeProperties)

    /** Base name of the created object. */
    FString ActorName = "Mesh";
    /** Shown with static-mesh output; not passed to the creation. Not editable. */
    FString AssetName = "SM_Mesh";
    /** True exactly when the chosen output type is a static mesh. Not editable. */
    bool bShowAssetName = false;

    void UpdatePropertyVisibility() override;
};

/** The overlay drawer of the import preview. */
class UMeshElementsVisualizerExt : public UMeshElementsVisualizer
{
    OBJECT_BODY(UMeshElementsVisualizerExt, UMeshElementsVisualizer)
};

class UImportMeshToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UImportMeshToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** A tool (outer: the state's tool manager) for the state's world. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};

class UImportMeshTool : public UInteractiveTool, public IInteractiveToolCameraFocusAPI
{
    OBJECT_BODY(UImportMeshTool, UInteractiveTool)

    UImportMeshTool();
    ~UImportMeshTool() override;

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    void OnTick(float DeltaTime) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    /** Once a file has been read. */
    bool CanAccept() const override;

    bool SupportsWorldSpaceFocusBox() override { return true; }
    /** LocalBounds under PlacementFrame. */
    FBox GetWorldSpaceFocusBox() override;

    /** Chooses (Path, or a dialog when it names no file), reads and takes up a file. */
    virtual void SelectFile(FString Path);
    /** The path Setup tries first; call between building the tool and its Setup. */
    void SetInitialFilePath(FString Path) { InitialFilePath = std::move(Path); }
    void SetAutoPlaceOnLoad(bool bAutoPlace) { bAutoPlaceOnLoad = bAutoPlace; }
    /** Applies the visualisation options to the preview and the overlay drawer. */
    virtual void UpdateVisualization();
    /** Reads CurrentFilePath as OBJ; on failure the previous content stays. */
    bool LoadOBJFile();

    /** Where the preview and the created object stand. */
    const UE::Geometry::FFrame3d& GetPlacementFrame() const { return PlacementFrame; }
    const FImportMeshOpFactory* GetOperatorFactory() const { return OperatorFactory.get(); }
    const FString& GetCurrentFilePath() const { return CurrentFilePath; }

    TObjectPtr<UImportMeshTool_ImportFunctions> ImportFunctions;
    TObjectPtr<UImportMeshTool_CreateMeshProperties> OutputTypeProperties;
    TObjectPtr<UImportMeshTool_TransformOptions> TransformOptions;
    TObjectPtr<UImportMeshTool_OBJOptions> OBJFormatOptions;
    TWeakObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UMeshOpPreviewWithBackgroundCompute> EditCompute;
    TObjectPtr<UMeshElementsVisualizerExt> MeshElementsDisplay;
    TObjectPtr<UImportMeshTool_VisualizationOptions> VisualizationOptions;
    TObjectPtr<UMaterialInstanceDynamic> ActiveMaterial;

protected:
    std::vector<UMaterialInterface*> PreviewMaterials;
    EImportMeshToolVisualizationMode CachedVisualizationMode = EImportMeshToolVisualizationMode::Shaded;
    UE::Geometry::FFrame3d PlacementFrame;
    UE::Geometry::FAxisAlignedBox3d LocalBounds = UE::Geometry::FAxisAlignedBox3d::Empty();
    std::unique_ptr<FImportMeshOpFactory> OperatorFactory;
    FString InitialFilePath;
    FString CurrentFilePath;
    EImportMeshToolFormatType FormatType = EImportMeshToolFormatType::OBJFormat;
    FViewCameraState CameraState;
    FZVSceneViewInfo SceneViewInfo;
    bool bHaveViewInfo = false;
    bool bAutoPlaceOnLoad = true;
    bool bPendingAutoPlacement = false;

private:
    /** The file last chosen has the "obj" extension (in any case). */
    bool IsCurrentFileOBJ() const;
    void PlacePreview();
    FTransform GetPlacementTransform() const;
    /** Waits a bounded time for the preview of the options shown; false when it did not come. */
    bool WaitForCurrentResult();
    void CreateMeshObject(UE::Geometry::FDynamicMesh3&& Mesh);
};
