// The section tool's set-up, tick, picking, drawing and labels. The section is recomputed at most
// once per frame however often the plane moved, and only the tick recomputes it.

#include "Tools/Section/QKSectionTool.h"

#include "../Measure/QKHUDText.h"
#include "Tools/Measure/QKMeasurementFormat.h"
#include "Tools/QKToolTargets.h"

#include "Engine/World.h"
#include "BaseGizmos/CombinedTransformGizmo.h"
#include "BaseGizmos/TransformGizmoUtil.h"
#include "BaseGizmos/TransformProxy.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/Canvas.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InputState.h"
#include "InteractiveGizmoManager.h"
#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "PreviewMesh.h"
#include "SceneView.h"
#include "ToolDataVisualizer.h"
#include "Tools/ZVToolPanelUtils.h"
#include "Tools/Common/QKModifierInputTargets.h"
#include "UObject/Reflection.h"

// Cuts a copy of the selected mesh with a movable plane, shows the cut copy in place of the hidden
// target and labels the measurements of the section's regions. Gizmo moves reach CutPlane through
// the transform proxy and set a dirty flag; the next tick rebuilds SectionResult and the preview
// mesh together. Picking, drawing and the HUD read that shared result and find nothing to do while
// it is null or has no curves. Setup hides the target and Shutdown shows it again, so the two must
// be paired.
BEGIN_OBJECT_CLASS(UQKSectionToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(NumDecimals, CPF_Edit)
    OBJECT_PROPERTY(bShowHoles, CPF_Edit)
    OBJECT_PROPERTY(bShowGizmo, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKSectionTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(PlaneGizmo)
    OBJECT_PROPERTY(PlaneProxy)
    OBJECT_PROPERTY(TargetMeshSO)
    OBJECT_PROPERTY(PreviewMesh)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKSectionToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FFrame3d;

namespace
{
constexpr int ShiftModifier = FQKModifierInputTargets::ShiftModifierID;
constexpr int CtrlModifier = FQKModifierInputTargets::CtrlModifierID;
using QK::DrawShadowedText;
using QK::HUDCharHeight;
using QK::HUDCharWidth;

// The colours tell the drawn items apart: red for region boundaries, green for enclosing circles,
// blue for holes and black for the picked inscribed circle.
const FLinearColor Red(0.92157f, 0.062745f, 0.062745f, 1);
const FLinearColor Green(0.062745f, 0.92157f, 0.062745f, 1);
const FLinearColor Blue(0.062745f, 0.062745f, 0.92157f, 1);
const FLinearColor Black(0, 0, 0, 1);

// Gives the circle's centre in the section plane's own frame, with zero height. It is not a world
// position: Render uses it under a pushed plane transform, and DrawHUD passes it through
// FromFramePoint.
FVector PlanePoint(const QK::FQKCircle2& Circle)
{
    return FVector(Circle.Center.x, Circle.Center.y, 0.0);
}
} // namespace

// BuildTool fetches its target with the same call, so a tool is offered just when there is a
// single mesh for it to cut.
bool UQKSectionToolBuilder::CanBuildTool(const FToolBuilderState&) const
{
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

UInteractiveTool* UQKSectionToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKSectionTool>(SceneState.ToolManager);
    Tool->TargetWorld = SceneState.World;
    Tool->TargetMeshSO = QK::GetSingleSelectedMeshSO();
    return Tool;
}

// Order matters here: settings come first because the gizmo's visibility reads them, and the
// target is hidden last, once the preview that replaces it exists. The preview stays empty until
// the first tick fills it.
void UQKSectionTool::Setup()
{
    UInteractiveTool::Setup();
    QK::AddShiftCtrlInputBehaviors(this, this, this, this);

    Settings = NewObject<UQKSectionToolSettings>(this);
    AddToolPropertySource(Settings.Get());
    Settings->RestoreProperties(this, FString());
    // Without a target the tool asks to be cancelled and leaves the proxy, gizmo and preview null,
    // which is why the other methods test those pointers before use.
    if (!TargetMeshSO)
    {
        GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Cancel);
        return;
    }

    const FBox Bounds = TargetMeshSO->GetBounds();
    // A frame built from an origin alone has no rotation, so the first cut is horizontal, with its
    // normal along Z, through the middle of the bounds. Invalid bounds, as for an empty mesh, fall
    // back to the object's own position.
    CutPlane = FFrame3d(Bounds.IsValid ? Bounds.GetCenter() : TargetMeshSO->GetTransform().GetTranslation());
    PlaneProxy = NewObject<UTransformProxy>(this);
    PlaneProxy->SetTransform(CutPlane.ToFTransform());
    // This callback is how a gizmo drag reaches CutPlane. It only stores the plane and sets the
    // flag, so many moves in one frame cost a single cut. It captures the tool by raw pointer, so
    // Shutdown clears the delegate.
    PlaneProxy->OnTransformChanged.AddLambda([this](UTransformProxy*, FTransform Transform) {
        CutPlane = FFrame3d(Transform.GetTranslation(), Transform.GetRotation());
        bSectionDirty = true;
    });
    PlaneGizmo = UE::TransformGizmoUtil::CreateCustomTransformGizmo(GetToolManager(), ETransformGizmoSubElements::StandardTranslateRotate, this);
    if (PlaneGizmo)
    {
        PlaneGizmo->bRecordUndoTransactions = false;
        PlaneGizmo->SetActiveTarget(PlaneProxy.Get(), GetToolManager());
        PlaneGizmo->SetVisibility(Settings->bShowGizmo);
    }
    // The proxy was placed before the callback was attached, so the first section has to be
    // requested by hand.
    bSectionDirty = true;

    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    PreviewMesh = NewObject<UPreviewMesh>(this);
    // CapGroupUnderRay casts rays against the preview to find surface in front of a cap, and that
    // query needs the spatial structure.
    PreviewMesh->bBuildSpatialDataStructure = true;
    PreviewMesh->CreateInWorld(TargetWorld.Get(), TargetMeshSO->GetTransform());
    ConfigurePreviewMeshComponent(PreviewMesh.Get(), false, false, false);
    // Slot order must match the material ids in the cut mesh: id 0 draws with the selected
    // material and id 1, the caps, with the section plane material.
    if (Scene)
        PreviewMesh->SetMaterials({Scene->SelectedMaterial.Get(), Scene->SectionPlaneMaterial.Get()});
    TargetMeshSO->SetVisible(false);
}

// Also runs after a Setup that stopped early, so each object is tested before it is released.
// Settings are saved first, while they still exist, and the gizmo is destroyed before the proxy it
// follows is dropped.
void UQKSectionTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (Settings)
        Settings->SaveProperties(this, FString());
    if (UInteractiveGizmoManager* Gizmos = GetToolManager() ? GetToolManager()->GetPairedGizmoManager() : nullptr)
        Gizmos->DestroyAllGizmosByOwner(this);
    PlaneGizmo = nullptr;
    if (PlaneProxy)
        PlaneProxy->OnTransformChanged.Clear();
    PlaneProxy = nullptr;
    if (PreviewMesh)
        PreviewMesh->Disconnect();
    PreviewMesh = nullptr;
    if (TargetMeshSO)
        TargetMeshSO->SetVisible(true);
    UInteractiveTool::Shutdown(ShutdownType);
}

void UQKSectionTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(Settings.Get());
}

// With a proxy present the plane goes through it, so the gizmo's target and CutPlane stay in step;
// the callback added in Setup then writes CutPlane. Without one, the plane is stored directly.
void UQKSectionTool::SetCutPlane(const FFrame3d& Plane)
{
    if (PlaneProxy)
        PlaneProxy->SetTransform(Plane.ToFTransform());
    else
        CutPlane = Plane;
    bSectionDirty = true;
}

void UQKSectionTool::OnTick(float DeltaTime)
{
    UInteractiveTool::OnTick(DeltaTime);
    // The panel writes bShowGizmo without notifying the tool, so the value is applied again on
    // each tick.
    if (PlaneGizmo && Settings)
        PlaneGizmo->SetVisibility(Settings->bShowGizmo);
    // The flag is cleared only after a cut has run, so a request made while there is no target
    // stays pending.
    if (bSectionDirty && TargetMeshSO)
    {
        UpdateSection();
        bSectionDirty = false;
    }
}

// Works on a private copy, so the target's own mesh keeps its geometry and attributes however
// often the plane moves. The copy is cut in place and then moved into the preview.
void UQKSectionTool::UpdateSection()
{
    FDynamicMesh3 Copy;
    TargetMeshSO->ProcessMesh([&Copy](const FDynamicMesh3& Mesh) { Copy = Mesh; });
    // Caps draw with the section material through material id 1, so the copy needs material ids.
    if (!Copy.HasAttributes())
        Copy.EnableAttributes();
    if (!Copy.Attributes()->HasMaterialID())
        Copy.Attributes()->EnableMaterialID();
    // A fresh result object replaces the old one rather than being refilled. The selected indices
    // point into the old curve and circle lists, so they are reset with it; a picked circle is
    // therefore lost whenever the plane moves.
    SectionResult = std::make_shared<QK::FQKSectionResult>();
    QK::ComputeSectionCurves(Copy, TargetMeshSO->GetTransform(), CutPlane, *SectionResult);
    SelectedCurveIndex = -1;
    SelectedCircleIndex = -1;
    if (PreviewMesh)
        PreviewMesh->UpdatePreview(std::move(Copy));
}

void UQKSectionTool::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    if (ModifierID == ShiftModifier)
        bShiftDown = bIsOn;
    else if (ModifierID == CtrlModifier)
        bCtrlDown = bIsOn;
}

// Returns the region's index plus one, so 0 can mean no cap was hit. HitOut may be written even
// when the result is 0, so callers must test the return value before using it.
int32 UQKSectionTool::CapGroupUnderRay(const FRay& WorldRay, FVector& HitOut) const
{
    // The caps lie in the cutting plane, so the ray meets them where it meets the plane, inside a
    // region's boundary (holes excluded by the even-odd rule), unless the kept surface is in front.
    if (!SectionResult || SectionResult->Curves.empty())
        return 0;
    const FVector Normal = CutPlane.Z();
    const double Facing = Normal | WorldRay.Direction;
    // A ray almost parallel to the plane has no usable crossing, and dividing by this value would
    // give a huge or infinite distance.
    if (std::abs(Facing) < 1e-12)
        return 0;
    // Solves for the point where the ray meets the plane. With the plane 10 units ahead along the
    // normal and Facing at 0.5, the distance is 20. A negative value means that the plane lies
    // behind the ray's start.
    const double Distance = ((CutPlane.Origin - WorldRay.Origin) | Normal) / Facing;
    if (Distance < 0.0)
        return 0;
    FPreviewMeshRayHit SurfaceHit;
    // The caps belong to the preview mesh, so the ray normally hits the cap itself at about this
    // distance. The tolerance stops a cap from hiding itself through rounding: at distance 500, a
    // surface must be more than 0.05 nearer to block the pick.
    if (PreviewMesh && PreviewMesh->FindRayIntersection(WorldRay, SurfaceHit) && SurfaceHit.Distance < Distance - 1e-4 * std::max(1.0, Distance))
        return 0;
    HitOut = WorldRay.Origin + WorldRay.Direction * Distance;
    const FVector Offset = HitOut - CutPlane.Origin;
    // The test runs in two dimensions, along the plane's X and Y axes measured from its origin.
    const double U = Offset | CutPlane.X(), V = Offset | CutPlane.Y();
    for (int32 Index = 0; Index < int32(SectionResult->Curves.size()); ++Index)
    {
        bool bInside = false;
        for (const UE::Geometry::FSegment3d& Segment : SectionResult->Curves[size_t(Index)]->BoundarySegments)
        {
            const FVector A = Segment.StartPoint() - CutPlane.Origin, B = Segment.EndPoint() - CutPlane.Origin;
            const double AU = A | CutPlane.X(), AV = A | CutPlane.Y(), BU = B | CutPlane.X(), BV = B | CutPlane.Y();
            // Counts boundary edges crossed by a line from the point towards larger U. For A (2,
            // -1), B (4, 3) and V = 0 the crossing is at U = 2.5, so a point at U = 1 toggles and
            // one at U = 3 does not. The first test skips edges level with V, which would divide
            // by zero, and counts a corner shared by two edges consistently.
            if ((AV > V) != (BV > V) && U < (BU - AU) * (V - AV) / (BV - AV) + AU)
                bInside = !bInside;
        }
        if (bInside)
            return Index + 1;
    }
    return 0;
}

// Accepts a press only on a visible cap and reports how far along the ray it lies, so the press
// can be weighed against other hits. A default FInputRayHit means no hit, which leaves the press
// to other behaviours.
FInputRayHit UQKSectionTool::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    FVector Hit;
    if (CapGroupUnderRay(PressPos.WorldRay, Hit) < 1)
        return FInputRayHit();
    return FInputRayHit((Hit - PressPos.WorldRay.Origin).Length());
}

// Selects the largest candidate circle that contains the clicked point. A click that misses the
// caps, or lies in no candidate, keeps the earlier selection.
void UQKSectionTool::PickInscribedCircle(const FInputDeviceRay& Ray)
{
    FVector Hit;
    const int32 Group = CapGroupUnderRay(Ray.WorldRay, Hit);
    if (Group < 1 || !SectionResult || Group > int32(SectionResult->Curves.size()))
        return;
    const QK::FQKSectionCurve& Curve = *SectionResult->Curves[size_t(Group - 1)];
    // Circle centres are stored in the curve's own frame, so the world hit is converted to that
    // frame before distances are compared.
    const FVector Offset = Hit - Curve.PlaneFrame.Origin;
    const ZV::Vector2d Point{Offset | Curve.PlaneFrame.X(), Offset | Curve.PlaneFrame.Y()};
    int32 Chosen = -1;
    double ChosenRadius = 0.0;
    for (int32 Index = 0; Index < int32(Curve.CandidateCircles.size()); ++Index)
    {
        const QK::FQKCircle2& Circle = Curve.CandidateCircles[size_t(Index)];
        // If circles of radius 3, 8 and 5 all contain the point, the one of radius 8 wins. The
        // strict comparison keeps the first of equal circles and passes over a zero radius.
        if (ZV::Distance(Circle.Center, Point) <= Circle.Radius && Circle.Radius > ChosenRadius)
        {
            Chosen = Index;
            ChosenRadius = Circle.Radius;
        }
    }
    if (Chosen < 0)
        return;
    SelectedCurveIndex = Group - 1;
    SelectedCircleIndex = Chosen;
}

void UQKSectionTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    FToolDataVisualizer Draw;
    Draw.BeginFrame(RenderAPI);
    const FVector CameraRight = RenderAPI ? RenderAPI->GetCameraState().Orientation.GetAxisY() : FVector(0, 1, 0);
    const bool bShowHoles = Settings && Settings->bShowHoles;
    // The null test sits in the loop condition so that BeginFrame and EndFrame stay paired even
    // before the first section exists.
    for (int32 CurveIndex = 0; SectionResult && CurveIndex < int32(SectionResult->Curves.size()); ++CurveIndex)
    {
        const QK::FQKSectionCurve& Curve = *SectionResult->Curves[size_t(CurveIndex)];
        for (const UE::Geometry::FSegment3d& Segment : Curve.BoundarySegments)
        {
            // Drawn twice on purpose: the thin line ignores depth and shows through the mesh,
            // while the thick one is depth tested and marks the parts in plain view. The enclosing
            // circle below uses the same pairing.
            Draw.DrawLine(Segment.StartPoint(), Segment.EndPoint(), Red, 1.0f, false);
            Draw.DrawLine(Segment.StartPoint(), Segment.EndPoint(), Red, 4.0f, true);
        }
        // Boundary segments are already in world space, so they are drawn before this push; the
        // circles are stored in the plane's frame and need it. Each push must be matched by the
        // pop at the end of the loop body.
        Draw.PushTransform(Curve.PlaneFrame.ToFTransform());
        const FVector Up(0, 0, 1);
        Draw.DrawCircle(PlanePoint(Curve.EnclosingCircle), Up, Curve.EnclosingCircle.Radius, 128, Green, 1.0f, false);
        Draw.DrawCircle(PlanePoint(Curve.EnclosingCircle), Up, Curve.EnclosingCircle.Radius, 128, Green, 4.0f, true);
        if (CurveIndex == SelectedCurveIndex && SelectedCircleIndex >= 0 && SelectedCircleIndex < int32(Curve.CandidateCircles.size()))
        {
            const QK::FQKCircle2& Selected = Curve.CandidateCircles[size_t(SelectedCircleIndex)];
            Draw.DrawCircle(PlanePoint(Selected), Up, Selected.Radius, 64, Black, 2.0f, false);
        }
        // With holes switched off the loop runs over an empty temporary list, so the rest of the
        // drawing is unaffected.
        for (const QK::FQKSectionHole& Hole : bShowHoles ? Curve.Holes : std::vector<QK::FQKSectionHole>())
        {
            const FVector Centre = PlanePoint(Hole.InscribedCircle);
            Draw.DrawCircle(Centre, Up, Hole.InscribedCircle.Radius, 128, Blue, 4.0f, false);
            Draw.DrawLine(Centre + CameraRight * Hole.InscribedCircle.Radius, Centre - CameraRight * Hole.InscribedCircle.Radius, Blue, 1.0f, true);
        }
        Draw.PopTransform();
    }
    Draw.EndFrame();
}

void UQKSectionTool::DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
{
    const FSceneView* View = RenderAPI ? RenderAPI->GetSceneView() : nullptr;
    if (!Canvas || !View || !SectionResult || SectionResult->Curves.empty() || !Settings)
        return;
    const FVector CameraRight = RenderAPI->GetCameraState().Orientation.GetAxisY();
    // Projected positions are in pixels while the canvas draws in scaled units, so Draw divides by
    // this: pixel 300 at a scale of 1.5 lands at 200. A scale that is not positive counts as 1.
    const double Scale = Canvas->GetDPIScale() > 0.0f ? Canvas->GetDPIScale() : 1.0;
    const double H = HUDCharHeight;
    const auto Format = [this](const char* Label, double Value, bool bSquared) {
        return QK::FormatMeasurement(Label, Value, Settings->NumDecimals, "mm", bSquared);
    };
    const auto Draw = [&](double X, double Y, const FString& Text) { DrawShadowedText(*Canvas, FVector2D(X / Scale, Y / Scale), Text); };
    // Centres a label on a world point and hands back its top left corner, so a second line can be
    // placed beneath it. It returns false, leaving both outputs alone, when the point cannot be
    // projected.
    const auto Centred = [&](const FVector& World, const FString& Text, double& LeftOut, double& TopOut) {
        FVector2D Pixel;
        if (!QK::ProjectToViewPixel(*View, World, Pixel))
            return false;
        LeftOut = Pixel.X - HUDCharWidth * double(Text.size()) / 2.0;
        TopOut = Pixel.Y - H / 2.0;
        Draw(LeftOut, TopOut, Text);
        return true;
    };
    for (int32 CurveIndex = 0; CurveIndex < int32(SectionResult->Curves.size()); ++CurveIndex)
    {
        const QK::FQKSectionCurve& Curve = *SectionResult->Curves[size_t(CurveIndex)];
        const FFrame3d& Plane = Curve.PlaneFrame;
        FVector2D Anchor;
        // Anchors the text at the enclosing circle's edge on the camera's right, so the labels sit
        // beside the region as the view turns.
        if (QK::ProjectToViewPixel(*View, Plane.FromFramePoint(PlanePoint(Curve.EnclosingCircle)) + CameraRight * Curve.EnclosingCircle.Radius, Anchor))
        {
            // Rows are 1.1 character heights apart: with H at 10 they start at -5, 6 and 17 pixels
            // from the anchor.
            Draw(Anchor.X + H, Anchor.Y - H / 2, Format("Diam:", 2.0 * Curve.EnclosingCircle.Radius, false));
            Draw(Anchor.X + H, Anchor.Y - H / 2 + 1.1 * H, Format("Area:", Curve.Area, true));
            Draw(Anchor.X + H, Anchor.Y - H / 2 + 2.2 * H, Format("Perim:", Curve.Perimeter, false));
        }
        double Left = 0.0, Top = 0.0;
        if (CurveIndex == SelectedCurveIndex && SelectedCircleIndex >= 0 && SelectedCircleIndex < int32(Curve.CandidateCircles.size()))
        {
            const QK::FQKCircle2& Selected = Curve.CandidateCircles[size_t(SelectedCircleIndex)];
            Centred(Plane.FromFramePoint(PlanePoint(Selected)), Format("D:", 2.0 * Selected.Radius, false), Left, Top);
        }
        if (!Settings->bShowHoles)
            continue;
        // The area goes under the diameter and reuses its left edge, so it is drawn only if the
        // diameter label was placed.
        for (const QK::FQKSectionHole& Hole : Curve.Holes)
            if (Centred(Plane.FromFramePoint(PlanePoint(Hole.InscribedCircle)), Format("D:", 2.0 * Hole.InscribedCircle.Radius, false), Left, Top))
                Draw(Left, Top + 1.1 * H, Format("A:", Hole.Area, true));
    }
}
