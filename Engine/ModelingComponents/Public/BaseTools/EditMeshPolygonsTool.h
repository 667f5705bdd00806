#pragma once

// UEditMeshPolygonsTool: edits one mesh by its polygroups ("faces"). A click selects the face under the
// cursor (Shift adds to the selection); the requested action then runs on the selection: extrude along
// its normal, inset or outset its outline, or cut it along a line drawn with two clicks. Each action is
// an undo step while the tool runs (those steps expire with the tool); accept writes the edited mesh
// back to the target as one step, cancel leaves it as it was.

#include "BaseBehaviors/SingleClickBehavior.h"
#include "BehaviorTargetInterfaces.h"
#include "Changes/MeshChange.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "InteractiveToolBuilder.h"
#include "SingleSelectionTool.h"
#include "Engine/World.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

class UPreviewMesh;

/** The actions of the tool, by the numbers callers request them with. */
enum class EEditMeshPolygonsToolActions : uint8
{
    NoAction = 0,
    Extrude = 3,
    Inset = 6,
    Outset = 7,
    CutFaces = 15,
};
DECLARE_ENUM(EEditMeshPolygonsToolActions);

class UPolyEditExtrudeProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UPolyEditExtrudeProperties, UInteractiveToolPropertySet)

    /** Along the selection's normal, in the mesh's own units; negative pushes in. */
    float Distance = 50.0f;
};

class UPolyEditInsetProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UPolyEditInsetProperties, UInteractiveToolPropertySet)

    /** How far the outline moves into the faces. */
    float Distance = 10.0f;
};

class UPolyEditOutsetProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UPolyEditOutsetProperties, UInteractiveToolPropertySet)

    /** How far the outline moves out of the faces. */
    float Distance = 10.0f;
};

class UEditMeshPolygonsTool : public USingleSelectionTool, public IClickBehaviorTarget, public IMeshCommandChangeTarget
{
    OBJECT_BODY(UEditMeshPolygonsTool, USingleSelectionTool)

    void SetWorld(UWorld* World) { TargetWorld = World; }
    UWorld* GetWorld() const override { return TargetWorld.Get(); }

    /** Copies the target's mesh into a preview that stands in for the target, and creates the settings
        and the click behaviour. */
    void Setup() override;
    /** Accept commits the edited mesh when it changed; any shutdown shows the target again. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;

    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return bHaveEdits; }

    /** Carried out at the next tick. CutFaces starts the line: the next two clicks give its ends. */
    void RequestAction(EEditMeshPolygonsToolActions Action) { PendingAction = Action; }
    /** Runs Action on the selection now; false when it changed nothing (and says why). */
    bool ApplyAction(EEditMeshPolygonsToolActions Action);
    /** Cuts the selected faces along a plane (world space); false when the plane misses them. */
    bool CutSelectedFaces(const FVector& PlaneOrigin, const FVector& PlaneNormal);

    /** Selects the face under the ray (adding to the selection when bAdd); false when the ray misses. */
    bool SelectFaceAtRay(const FRay& WorldRay, bool bAdd);
    void SetSelectedGroups(const std::set<int32>& Groups);
    const std::set<int32>& GetSelectedGroups() const { return SelectedGroups; }
    /** The edited mesh, in the target's own space. */
    const UE::Geometry::FDynamicMesh3& GetEditedMesh() const { return *EditedMesh; }

    // IClickBehaviorTarget
    FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) override;
    void OnClicked(const FInputDeviceRay& ClickPos) override;
    void OnUpdateModifierState(int ModifierID, bool bIsOn) override;
    // IMeshCommandChangeTarget
    void ApplyChange(const FMeshChange* Change, bool bRevert) override;

    /** True from shutdown on: the tool's undo steps have expired. */
    bool IsShutDown() const { return bShutDown; }

    TObjectPtr<UPolyEditExtrudeProperties> ExtrudeProperties;
    TObjectPtr<UPolyEditInsetProperties> InsetProperties;
    TObjectPtr<UPolyEditOutsetProperties> OutsetProperties;
    TObjectPtr<UPreviewMesh> PreviewMesh;
    EEditMeshPolygonsToolActions PendingAction = EEditMeshPolygonsToolActions::NoAction;

protected:
    std::vector<int32> SelectedTriangles() const;
    /** Makes Edited the tool's mesh and records the step "Before → Edited". */
    void CommitEdit(std::shared_ptr<UE::Geometry::FDynamicMesh3> Edited, const FText& Description);
    void UpdatePreview();
    /** Recomputes the selection's outline lines (after the selection or the mesh changed). */
    void UpdateSelectionOutline();

    TWeakObjectPtr<UWorld> TargetWorld;
    std::shared_ptr<UE::Geometry::FDynamicMesh3> EditedMesh;
    FTransform TargetTransform;
    std::set<int32> SelectedGroups;
    /** Pairs of world-space points: the edges between selected and unselected faces. */
    std::vector<FVector> SelectionOutline;
    /** The first end of a cut line, once the cut has started and the first click came. */
    std::optional<FRay> CutLineStart;
    bool bCutLinePending = false;
    bool bAddToSelection = false;
    bool bHaveEdits = false;
    bool bShutDown = false;
};

class UEditMeshPolygonsToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UEditMeshPolygonsToolBuilder, UInteractiveToolBuilder)

    /** Exactly one selected object can be read and committed as a dynamic mesh. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** CreateNewTool's tool with the selected target and the state's world. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
    /** A new tool with the state's tool manager as outer; subclasses make their own class. */
    virtual UEditMeshPolygonsTool* CreateNewTool(const FToolBuilderState& SceneState) const;

    static const FToolTargetTypeRequirements& GetTargetRequirements();
};
