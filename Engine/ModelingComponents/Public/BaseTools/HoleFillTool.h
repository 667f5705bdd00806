#pragma once

// UHoleFillTool: closes holes of one selected mesh. Clicking near a boundary edge selects (or
// deselects) the hole it borders; "select all" and "clear" act on every hole. The selected holes
// are filled in the background with one of the hole filler's types (smooth fill with its own
// options), the preview shows the result and the statistics count the holes and the fills. Accept
// writes the filled mesh into the object as one undo step; cancel leaves it as it was.

#include "BaseBehaviors/SingleClickBehavior.h"
#include "BaseTools/SingleSelectionMeshEditingTool.h"
#include "BehaviorTargetInterfaces.h"
#include "MeshBoundaryLoops.h"
#include "ModelingOperators.h"
#include "Operations/HoleFill/MeshHoleFill.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <memory>
#include <set>
#include <vector>

class UMeshOpPreviewWithBackgroundCompute;

/** The fill types, with the hole filler's values. */
enum class EHoleFillOpFillType : uint8
{
    TriangleFan = 0,
    PolygonEarClipping = 1,
    Planar = 2,
    Minimal = 3,
    Smooth = 4,
};
DECLARE_ENUM(EHoleFillOpFillType);

enum class EHoleFillToolActions : uint8
{
    NoAction = 0,
    SelectAll = 1,
    ClearSelection = 2,
};
DECLARE_ENUM(EHoleFillToolActions);

class UHoleFillToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UHoleFillToolProperties, UInteractiveToolPropertySet)

    EHoleFillOpFillType FillType = EHoleFillOpFillType::Minimal;
    /** Remove triangles that share no edge with another triangle after the fill. */
    bool bRemoveIsolatedTriangles = false;
    /** Close every three-edge hole of the mesh with a single triangle as well. */
    bool bQuickFillSmallHoles = false;
};

class USmoothHoleFillProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(USmoothHoleFillProperties, UInteractiveToolPropertySet)

    /** When false, the surface around the hole is smoothed and remeshed with the fill. */
    bool bConstrainToHoleInterior = true;
    int32 RemeshingExteriorRegionWidth = 2;
    int32 SmoothingExteriorRegionWidth = 2;
    int32 SmoothingInteriorRegionWidth = 2;
    float InteriorSmoothness = 0.2f;
    double FillDensityScalar = 1.0;
    bool bProjectDuringRemesh = false;
};

/** What the latest fill found and did, as texts for the panel. */
class UHoleFillStatisticsProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UHoleFillStatisticsProperties, UInteractiveToolPropertySet)

    FText InitialHoles;
    FText SelectedHoles;
    FText SuccessfulFills;
    FText FailedFills;
    FText RemainingHoles;
};

class UHoleFillTool : public USingleSelectionMeshEditingTool, public IClickBehaviorTarget
{
    OBJECT_BODY(UHoleFillTool, USingleSelectionMeshEditingTool)

    /** Copies the target's mesh and finds its holes, creates the settings, the statistics, the click
        behaviour and the preview (showing the input until the first fill), and hides the target. */
    void Setup() override;
    /** Saves the settings, shows the target and, on accept, commits a result that filled a hole. */
    void OnShutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;
    bool CanAccept() const override;

    /** Carried out at the next tick. */
    void RequestAction(EHoleFillToolActions Action) { PendingAction = Action; }

    /** Selects the hole that BoundaryEdgeID borders, or deselects it when it is selected. False for
        an edge that borders no hole. */
    bool ToggleHoleAtEdge(int32 BoundaryEdgeID);
    /** The boundary edge of the input nearest to where Ray meets it, or -1. In world space. */
    int32 FindBoundaryEdgeHitByRay(const FRay& Ray) const;

    int32 GetHoleCount() const { return BoundaryLoops ? BoundaryLoops->GetLoopCount() : 0; }
    const std::set<int32>& GetSelectedHoles() const { return SelectedHoles; }
    /** The input mesh, as it was at Setup. */
    const UE::Geometry::FDynamicMesh3* GetInputMesh() const { return OriginalMesh.get(); }
    /** The triangles the fill of the current preview added (IDs in the preview's mesh). */
    const std::vector<int32>& GetLastFillTriangles() const { return LastFillTriangles; }
    void InvalidatePreview();

    // IClickBehaviorTarget
    FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) override;
    void OnClicked(const FInputDeviceRay& ClickPos) override;

    TObjectPtr<UHoleFillToolProperties> Properties;
    TObjectPtr<USmoothHoleFillProperties> SmoothHoleFillProperties;
    TObjectPtr<UHoleFillStatisticsProperties> Statistics;
    TObjectPtr<UMeshOpPreviewWithBackgroundCompute> Preview;
    EHoleFillToolActions PendingAction = EHoleFillToolActions::NoAction;

    void BeginDestroy() override;

protected:
    class FHoleFillOperatorFactory : public IDynamicMeshOperatorFactory
    {
    public:
        explicit FHoleFillOperatorFactory(UHoleFillTool* InTool) : Tool(InTool) {}
        std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() override;

    private:
        UHoleFillTool* Tool;
    };

    /** Writes Result (the accepted fill) into the target inside one undo transaction. FillTriangles
        are the triangles the fill added. */
    virtual void CommitResult(UE::Geometry::FDynamicMesh3& Result, const std::vector<int32>& FillTriangles);

    void ApplyPendingAction();
    void OnFillCompleted(const FDynamicMeshOperator* Operator);
    void UpdateStatistics(int32 Successful, int32 Failed);
    UE::Geometry::FMeshHoleFillOptions MakeFillOptions() const;

    std::shared_ptr<const UE::Geometry::FDynamicMesh3> OriginalMesh;
    std::unique_ptr<UE::Geometry::FMeshBoundaryLoops> BoundaryLoops;
    std::unique_ptr<UE::Geometry::FDynamicMeshAABBTree3> InputTree;
    FTransform TargetTransform = FTransform::Identity;
    std::set<int32> SelectedHoles;
    std::vector<int32> LastFillTriangles;
    int32 LastSuccessfulFills = 0;
    std::unique_ptr<FHoleFillOperatorFactory> Factory;
};

class UHoleFillToolBuilder : public USingleSelectionMeshEditingToolBuilder
{
    OBJECT_BODY(UHoleFillToolBuilder, USingleSelectionMeshEditingToolBuilder)

    USingleSelectionMeshEditingTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
