#pragma once

// What the ModelGrid editor's sub-tools see of the editor: the hit record of its ray tests, the
// stroke modes and samples, the host interface through which a sub-tool queries the grid and
// queues stroke samples, and the sub-tool interface itself. Everything runs on the game thread.
// Grid-local space is the space of cell keys: cell (i, j, k) spans (i, j, k) × CellDimensions to
// (i + 1, j + 1, k + 1) × CellDimensions.

#include "CoreMinimal.h"
#include "Math/Frame3.h"
#include "Math/IntVector.h"
#include "Math/Ray.h"

#include <functional>
#include <memory>

class FToolDataVisualizer;
struct FModelGridEditorState;

enum class EModelGridEditorHitKind : int32
{
    PreviewSurface = 0,
    GridMesh = 1,
    GroundPlane = 10,
    World = 11,
};

/** The result of one of the editor's hit tests. */
struct FModelGridEditorHit
{
    FVector WorldPosition = FVector(0, 0, 0);
    FVector LocalPosition = FVector(0, 0, 0);
    FVector WorldNormal = FVector(0, 0, 1);
    FVector LocalNormal = FVector(0, 0, 1);
    FIntVector CellKey;
    /** Normal of the face of the cell's box through which the ray enters it. */
    FVector LocalFaceNormal = FVector(0, 0, 1);
    FVector WorldFaceNormal = FVector(0, 0, 1);
    EModelGridEditorHitKind HitKind = EModelGridEditorHitKind::PreviewSurface;
};

/** How a stroke follows the pointer. */
enum class EModelGridStrokeMode : int32
{
    /** Every new target joins the stroke. */
    Free = 0,
    /** The pointer slides on the line through the stroke start along its normal. */
    AlongNormal = 1,
    /** The pointer slides on the plane through the start perpendicular to its normal. */
    OnPlane = 2,
};

/** One queued stroke sample, grid-local. */
struct FModelGridStrokeCell
{
    FIntVector Key;
    FVector LocalPoint = FVector(0, 0, 0);
    FVector LocalNormal = FVector(0, 0, 1);
};

class IModelGridEditSubToolHost
{
public:
    virtual ~IModelGridEditSubToolHost() = default;

    virtual UE::Geometry::FFrame3d GetGridFrame() const = 0;
    virtual FBox GetCellBox(const FIntVector& Key) const = 0;
    virtual bool FindPreviewHit(const FRay& WorldRay, FModelGridEditorHit& OutHit) = 0;
    virtual bool FindGridMeshHit(const FRay& WorldRay, FModelGridEditorHit& OutHit) = 0;
    virtual bool FindWorldHit(const FRay& WorldRay, FModelGridEditorHit& OutHit) = 0;
    virtual bool FindGroundPlaneHit(const FRay& WorldRay, FModelGridEditorHit& OutHit) = 0;
    /** The key of the cell holding Point (world when bPointIsWorld, else grid-local). */
    virtual FIntVector PointToCellKey(const FVector& Point, bool bPointIsWorld, bool& bInside) const = 0;
    /** bEmpty only for an inside key whose cell is empty. */
    virtual void QueryCell(const FIntVector& Key, bool& bInside, bool& bEmpty) const = 0;
    virtual bool CanEditCell(const FIntVector& Key) const = 0;
    /** -1 for Auto, 0..2 for X, Y, Z. */
    virtual int32 GetWorkPlaneAxis() const = 0;
    virtual void GetHitTargetSettings(bool& bHitWorkPlane, bool& bHitWorld) const = 0;
    virtual EModelGridStrokeMode GetStrokeMode() const = 0;
    virtual void SetHoverTarget(bool bHasTarget, const FIntVector& Key, const UE::Geometry::FFrame3d& LocalFrame) = 0;
    virtual void BeginStrokeAnchor(const FIntVector& Key, const FVector& LocalPoint, const FVector& LocalNormal) = 0;
    virtual void AppendStrokeCell(const FIntVector& Key, const FVector& LocalPoint, const FVector& LocalNormal) = 0;
    virtual void SelectCell(const FIntVector& Key) = 0;
    virtual void ClearSelection() = 0;
    virtual void VisitEditState(const std::function<void(FModelGridEditorState&)>& Callback) = 0;

    // Hover searches shared by the sub-tools (results in the caller's fields).
    /** The target of the sub-tools that act on existing cells. */
    virtual void UpdateExistingCellHover(const FRay& WorldRay, FModelGridEditorHit& OutHit, bool& bHasHit, bool& bHitIsCell,
                                         UE::Geometry::FFrame3d& OutFrame) = 0;
    /** The target of the Add sub-tool: OutTargetKey is the empty cell a stroke would fill. */
    virtual void UpdateAddHover(const FRay& WorldRay, FModelGridEditorHit& OutHit, bool& bHasHit, FIntVector& OutTargetKey,
                                bool& bTargetEditable, UE::Geometry::FFrame3d& OutFrame) = 0;
    /** Moves Frame onto the work plane through the centre of cell Key; false when the ray misses it. */
    virtual bool ProjectToWorkPlane(const FRay& WorldRay, const FIntVector& Key, FIntVector& OutTargetKey, bool& bInside,
                                    bool& bEmpty, UE::Geometry::FFrame3d& InOutFrame) = 0;
};

class IModelGridEditSubTool
{
public:
    virtual ~IModelGridEditSubTool() = default;
    virtual void SetHost(std::shared_ptr<IModelGridEditSubToolHost> Host) = 0;
    virtual bool UpdateHover(const FRay& WorldRay, double& OutDistance) = 0;
    virtual bool CanBeginStroke() const = 0;
    virtual void BeginStroke(const FRay& WorldRay) = 0;
    virtual void ContinueStroke(const FRay& WorldRay) = 0;
    /** Phase 0 nothing to show, 1 hovering, 2 a stroke runs. */
    virtual void Render(FToolDataVisualizer& Visualizer, const FTransform& GridTransform, int32 Phase) = 0;
};
