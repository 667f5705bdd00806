#pragma once

// UCreateModelGridTool ("Create ModelGrid"): makes a new ModelGrid. The user picks the initial cells
// (one cell, none, a plane or a box), their count, the cell size and where key (0, 0, 0) lies; a
// preview of the grid's mesh follows every change. The grid is placed on the ground in front of the
// camera until the user moves it with the plane gizmo. On accept EmitNewGrid creates the result: here
// a grid actor in the world inside one undo transaction; applications override it.

#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"
#include "InteractiveToolQueryInterfaces.h"
#include "Math/Frame3.h"
#include "SceneView/ZVSceneViewInfo.h"

#include <memory>
#include <vector>

namespace ZV
{
class ModelGrid;
}

class AZVModelGridActor;
class UConstructionPlaneMechanic;
class UDragAlignmentMechanic;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UPreviewMesh;
class UWorld;

enum class ECreateModelGridInitialGrid : uint8
{
    SingleCell = 0,
    NoCells = 1,
    Plane = 2,
    Box = 3,
};
DECLARE_ENUM(ECreateModelGridInitialGrid);

enum class ECreateModelGridOrigin : uint8
{
    Center = 0,
    BaseZ = 1,
    Zero = 2,
};
DECLARE_ENUM(ECreateModelGridOrigin);

class UCreateModelGridSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UCreateModelGridSettings, UInteractiveToolPropertySet)

    ECreateModelGridInitialGrid GridType = ECreateModelGridInitialGrid::SingleCell;
    int32 NumCellsX = 4;
    int32 NumCellsY = 4;
    int32 NumCellsZ = 4;
    ECreateModelGridOrigin Origin = ECreateModelGridOrigin::BaseZ;
    bool bNonUniform = false;
    double Dimension = 50.0;
    double DimensionX = 50.0;
    double DimensionY = 50.0;
    double DimensionZ = 50.0;
    /** Keep re-placing the grid in front of the camera every tick (until the user moves it). */
    bool bAutoPosition = false;
    bool bPlacementIsLocked = false;
    /** An empty name means "ModelGrid". */
    FString Name = "ModelGrid";
    /** Carried for the settings panel; the tool does not read it. */
    bool bCreateAsset = false;

    /** (DimensionX, DimensionY, DimensionZ) when non-uniform, else Dimension on every axis. */
    FVector GetEffectiveCellSize() const;
};

class UCreateModelGridTool : public UInteractiveTool, public IInteractiveToolCameraFocusAPI
{
    OBJECT_BODY(UCreateModelGridTool, UInteractiveTool)

    UCreateModelGridTool();
    ~UCreateModelGridTool() override;

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    void OnTick(float DeltaTime) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return true; }

    bool SupportsWorldSpaceFocusBox() override { return true; }
    FBox GetWorldSpaceFocusBox() override;

    /** Creates the result of an accepted tool from the grid. */
    virtual void EmitNewGrid(ZV::ModelGrid& NewGrid);
    /** Rebuilds the initial cells from the settings, then the preview. */
    virtual void RebuildGrid();
    /** Applies the cell size to the grid and re-meshes the preview. */
    virtual void UpdateGridPreview();

    /** One line for each cell count whose run of keys leaves the grid's key range (those cells are
        not made), naming how many fit; empty while every count fits or the shape has no counts. */
    FString GetKeyRangeMessage() const;

    const ZV::ModelGrid& GetGrid() const { return *Grid; }
    const UE::Geometry::FFrame3d& GetGridFrame() const { return GridFrame; }
    bool IsPlacementPending() const { return bPlacementPending; }

    TObjectPtr<UCreateModelGridSettings> Settings;
    TWeakObjectPtr<UWorld> TargetWorld;
    TWeakObjectPtr<AZVModelGridActor> ExistingActor;
    TObjectPtr<UMaterialInstanceDynamic> ActiveMaterial;
    TObjectPtr<UPreviewMesh> PreviewMesh;
    TObjectPtr<UConstructionPlaneMechanic> PlaneMechanic;
    TObjectPtr<UDragAlignmentMechanic> DragAlignmentMechanic;

protected:
    /** Copies cell size and frame from ExistingActor's grid; false when it has none. */
    bool ReadExistingGrid();
    void AutoPlaceGrid();
    void OnPlaneChanged();
    FVector SnapToWorldGrid(const FVector& Point) const;
    void DrawGridFrame(IToolsContextRenderAPI* RenderAPI) const;

    std::vector<UMaterialInterface*> MaterialSet;
    std::unique_ptr<ZV::ModelGrid> Grid;
    UE::Geometry::FFrame3d GridFrame;
    FViewCameraState CameraState;
    FZVSceneViewInfo ViewInfo;
    bool bHaveViewInfo = false;
    bool bPlacementPending = false;
    bool bPlaneMovedByUser = false;
};

class UCreateModelGridToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UCreateModelGridToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;

protected:
    /** The tool to build (outer: the tool manager); subclasses return their own tool class. */
    virtual UCreateModelGridTool* CreateNewTool(const FToolBuilderState& SceneState) const;
};
