#pragma once

// UPlaneCutTool: cuts the selected meshes with a plane that a transform gizmo moves. Each target
// gets a background-computed preview of its cut; accept writes the results back through the
// targets' dynamic-mesh committers (one undo step), cancel leaves the meshes as they were.
// The part on the side the plane's normal points to is discarded, unless both halves are kept.

#include "InteractiveToolBuilder.h"
#include "ModelingOperators.h"
#include "MultiSelectionTool.h"
#include "Engine/World.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <vector>

class UCombinedTransformGizmo;
class UMeshOpPreviewWithBackgroundCompute;
class UTransformProxy;

enum class EPlaneCutToolActions : uint8
{
    NoAction = 0,
    /** Make the current cut the input of the next one. */
    Cut = 1,
    /** Turn the plane around, so that the other side goes. */
    FlipPlane = 2,
};
DECLARE_ENUM(EPlaneCutToolActions);

class UPlaneCutToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UPlaneCutToolProperties, UInteractiveToolPropertySet)

    /** Keep the part in front of the plane too, moved SpacingBetweenHalves along the normal. */
    bool bKeepBothHalves = false;
    float SpacingBetweenHalves = 0.0f;
    /** With both halves kept, the front part becomes a new object instead of part of the mesh. */
    bool bExportSeparatedPiecesAsNewMeshAssets = true;
    bool bShowPreview = true;
    bool bFillCutHole = true;
    /** Also close cut borders that end at openings of the mesh, with a chord between the ends. */
    bool bFillSpans = false;
    /** Remove the vertices the cut leaves along straight stretches of its border between flat faces. */
    bool bSimplifyAlongCut = true;
};

class UPlaneCutTool : public UMultiSelectionTool
{
    OBJECT_BODY(UPlaneCutTool, UMultiSelectionTool)

    void SetWorld(UWorld* World) { TargetWorld = World; }
    UWorld* GetWorld() const override { return TargetWorld.Get(); }

    /** Copies the targets' meshes, places the plane at the centre of their bounds facing +Z, creates
        the gizmo and one preview per target, and hides the targets while previews are shown. */
    void Setup() override;
    /** Accept commits every valid result; any shutdown shows the targets again. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;

    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    /** Every preview holds a finished result. */
    bool CanAccept() const override;

    /** Carried out at the next tick. */
    void RequestAction(EPlaneCutToolActions Action) { PendingAction = Action; }
    /** Moves the plane (as the gizmo does) and recomputes the previews. */
    void SetCutPlane(const FVector& Origin, const FVector& Normal);
    FVector GetCutPlaneOrigin() const { return CutPlaneOrigin; }
    FVector GetCutPlaneNormal() const;
    /** Shows previews and hides the targets, or the other way round, as bShowPreview says. */
    void UpdateVisibility();
    void InvalidatePreviews();

    TObjectPtr<UPlaneCutToolProperties> BasicProperties;
    std::vector<TObjectPtr<UMeshOpPreviewWithBackgroundCompute>> Previews;
    TObjectPtr<UCombinedTransformGizmo> PlaneTransformGizmo;
    TObjectPtr<UTransformProxy> PlaneTransformProxy;
    /** The action the next tick carries out; the panel's "Flip Plane" writes it. */
    EPlaneCutToolActions PendingAction = EPlaneCutToolActions::NoAction;

    void BeginDestroy() override;

protected:
    /** One operator source per target, reading the tool's settings when it is asked. */
    class FCutOperatorFactory : public IDynamicMeshOperatorFactory
    {
    public:
        FCutOperatorFactory(UPlaneCutTool* InTool, int32 InTargetIndex) : Tool(InTool), TargetIndex(InTargetIndex) {}
        std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() override;

    private:
        UPlaneCutTool* Tool;
        int32 TargetIndex;
    };

    /** The plane in a target's own space (its transform may scale and rotate). */
    void GetLocalPlane(int32 TargetIndex, FVector3d& OriginOut, FVector3d& NormalOut) const;
    void ApplyPendingAction();
    void CommitResults(std::vector<FDynamicMeshOpResult>& Results);
    void CreateOtherHalfObjects();
    void OnPlaneMoved(const FTransform& Transform);
    /** Warns when a cut's openings could not all be filled. */
    void OnCutCompleted(const FDynamicMeshOperator* Operator);

    TWeakObjectPtr<UWorld> TargetWorld;
    std::vector<std::shared_ptr<const UE::Geometry::FDynamicMesh3>> OriginalMeshes;
    std::vector<FTransform> TargetTransforms;
    std::vector<std::unique_ptr<FCutOperatorFactory>> Factories;
    FVector CutPlaneOrigin = FVector(0, 0, 0);
    FQuat CutPlaneOrientation = FQuat::Identity;
    double PlaneDrawSize = 100.0;
};

class UPlaneCutToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UPlaneCutToolBuilder, UInteractiveToolBuilder)

    /** At least one selected object can be read and committed as a dynamic mesh. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** CreateNewTool's tool with the state's world and the selected targets. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
    /** A new tool with the state's tool manager as outer; subclasses make their own class. */
    virtual UPlaneCutTool* CreateNewTool(const FToolBuilderState& SceneState) const;

    /** What a plane-cut target must offer. */
    static const FToolTargetTypeRequirements& GetTargetRequirements();
};
