#pragma once

// The ModelGrid editor's five draw sub-tools and the host through which they reach the tool. A
// sub-tool finds the hover target, decides whether a press may start a stroke and turns the pointer
// path of a stroke into queued cell samples; it never edits the grid itself. Game thread only.

#include "Tools/ModelGridEditor/ModelGridEditSubToolHost.h"

#include <memory>

class UModelGridEditorTool;

/** The editor's side of IModelGridEditSubToolHost; holds a plain pointer to the tool. */
class FModelGridEditorSubToolHost : public IModelGridEditSubToolHost
{
public:
    explicit FModelGridEditorSubToolHost(UModelGridEditorTool* InTool) : Tool(InTool) {}

    UE::Geometry::FFrame3d GetGridFrame() const override;
    FBox GetCellBox(const FIntVector& Key) const override;
    bool FindPreviewHit(const FRay& WorldRay, FModelGridEditorHit& OutHit) override;
    bool FindGridMeshHit(const FRay& WorldRay, FModelGridEditorHit& OutHit) override;
    bool FindWorldHit(const FRay& WorldRay, FModelGridEditorHit& OutHit) override;
    bool FindGroundPlaneHit(const FRay& WorldRay, FModelGridEditorHit& OutHit) override;
    FIntVector PointToCellKey(const FVector& Point, bool bPointIsWorld, bool& bInside) const override;
    void QueryCell(const FIntVector& Key, bool& bInside, bool& bEmpty) const override;
    bool CanEditCell(const FIntVector& Key) const override;
    int32 GetWorkPlaneAxis() const override;
    void GetHitTargetSettings(bool& bHitWorkPlane, bool& bHitWorld) const override;
    EModelGridStrokeMode GetStrokeMode() const override;
    void SetHoverTarget(bool bHasTarget, const FIntVector& Key, const UE::Geometry::FFrame3d& LocalFrame) override;
    void BeginStrokeAnchor(const FIntVector& Key, const FVector& LocalPoint, const FVector& LocalNormal) override;
    void AppendStrokeCell(const FIntVector& Key, const FVector& LocalPoint, const FVector& LocalNormal) override;
    void SelectCell(const FIntVector& Key) override;
    void ClearSelection() override;
    void VisitEditState(const std::function<void(FModelGridEditorState&)>& Callback) override;
    void UpdateExistingCellHover(const FRay& WorldRay, FModelGridEditorHit& OutHit, bool& bHasHit, bool& bHitIsCell,
                                 UE::Geometry::FFrame3d& OutFrame) override;
    void UpdateAddHover(const FRay& WorldRay, FModelGridEditorHit& OutHit, bool& bHasHit, FIntVector& OutTargetKey,
                        bool& bTargetEditable, UE::Geometry::FFrame3d& OutFrame) override;
    bool ProjectToWorkPlane(const FRay& WorldRay, const FIntVector& Key, FIntVector& OutTargetKey, bool& bInside, bool& bEmpty,
                            UE::Geometry::FFrame3d& InOutFrame) override;

private:
    /** Fills the entry-face normals of Hit from its key and the grid-local ray. */
    void SetEntryFace(const FRay& LocalRay, FModelGridEditorHit& Hit) const;
    /** Fills Hit from a world point, key and normal found by a test of the given kind; false outside the grid. */
    bool FinishHit(const FRay& WorldRay, const FVector& WorldPoint, const FVector& PushedWorldPoint, const FVector& WorldNormal,
                   EModelGridEditorHitKind Kind, FModelGridEditorHit& OutHit) const;

    UModelGridEditorTool* Tool;
};

/** Grid-local points along a stroke's line or plane (null result: not inside the grid). */
namespace ModelGridStrokeSlide
{
bool SlideAlongNormal(const IModelGridEditSubToolHost& Host, const FRay& WorldRay, const UE::Geometry::FFrame3d& Frame,
                      FIntVector& OutKey, FVector& OutPoint);
bool SlideOnPlane(const IModelGridEditSubToolHost& Host, const FRay& WorldRay, const UE::Geometry::FFrame3d& Frame,
                  FIntVector& OutKey, FVector& OutPoint);
}

/** Base of the sub-tools that act on existing cells. */
class FModelGridExistingCellSubTool : public IModelGridEditSubTool
{
public:
    void SetHost(std::shared_ptr<IModelGridEditSubToolHost> InHost) override { Host = std::move(InHost); }
    bool UpdateHover(const FRay& WorldRay, double& OutDistance) override;
    bool CanBeginStroke() const override { return bHasHit; }
    void BeginStroke(const FRay& WorldRay) override;
    void ContinueStroke(const FRay& WorldRay) override;
    void Render(FToolDataVisualizer& Visualizer, const FTransform& GridTransform, int32 Phase) override;

    virtual FLinearColor GetBoxColor() const = 0;
    virtual float GetBoxThickness() const = 0;
    virtual void ContinueFreeStroke(const FRay& WorldRay);
    virtual void ContinueAlongNormalStroke(const FRay& WorldRay);
    virtual void ContinueOnPlaneStroke(const FRay& WorldRay);

protected:
    std::shared_ptr<IModelGridEditSubToolHost> Host;
    FModelGridEditorHit Hit;
    bool bHasHit = false;
    bool bHitIsCell = false;
    UE::Geometry::FFrame3d HitFrame;
    EModelGridStrokeMode StrokeMode = EModelGridStrokeMode::Free;
    FIntVector StrokeStartKey;
};

class FModelGridReplaceSubTool : public FModelGridExistingCellSubTool
{
public:
    FLinearColor GetBoxColor() const override { return FLinearColor(1, 0, 0, 1); }
    float GetBoxThickness() const override { return 1.0f; }
};

class FModelGridEraseSubTool : public FModelGridExistingCellSubTool
{
public:
    FLinearColor GetBoxColor() const override { return FLinearColor(0, 0, 0, 1); }
    float GetBoxThickness() const override { return 2.0f; }
};

class FModelGridSelectSubTool : public FModelGridExistingCellSubTool
{
public:
    FLinearColor GetBoxColor() const override { return FLinearColor(0, 0, 1, 1); }
    float GetBoxThickness() const override { return 2.0f; }
    bool CanBeginStroke() const override { return true; }
    /** Selects the hit cell, or clears the selection off the cells. */
    void BeginStroke(const FRay& WorldRay) override;
    void ContinueStroke(const FRay&) override {}
};

class FModelGridAddSubTool : public IModelGridEditSubTool
{
public:
    void SetHost(std::shared_ptr<IModelGridEditSubToolHost> InHost) override { Host = std::move(InHost); }
    bool UpdateHover(const FRay& WorldRay, double& OutDistance) override;
    bool CanBeginStroke() const override { return bHasHit; }
    void BeginStroke(const FRay& WorldRay) override;
    void ContinueStroke(const FRay& WorldRay) override;
    void Render(FToolDataVisualizer& Visualizer, const FTransform& GridTransform, int32 Phase) override;

    virtual void ContinueFreeStroke(const FRay& WorldRay);
    virtual void ContinueAlongNormalStroke(const FRay& WorldRay);
    virtual void ContinueOnPlaneStroke(const FRay& WorldRay);

protected:
    std::shared_ptr<IModelGridEditSubToolHost> Host;
    FModelGridEditorHit Hit;
    UE::Geometry::FFrame3d HitFrame;
    FIntVector TargetKey;
    bool bHasHit = false;
    bool bTargetEditable = false;
    EModelGridStrokeMode StrokeMode = EModelGridStrokeMode::Free;
    FIntVector StrokeStartKey;
};
