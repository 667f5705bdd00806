// The measure tool's set-up, input handling, per-mode steps, drawing and texts. A mode step that
// finds nothing leaves the current measurement as it was and adds nothing to the statistics, so a
// drag that slides off the part does not count its last value again and again.

#include "Tools/Measure/QKMeasureTool.h"

#include "QKHUDText.h"
#include "Tools/Measure/QKMeasurementFormat.h"

#include "Engine/Canvas.h"
#include "InputState.h"
#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "SceneView.h"
#include "ToolDataVisualizer.h"
#include "Tools/ZVToolPanelUtils.h"
#include "Tools/Common/QKModifierInputTargets.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>

// Measures on the mesh object under the cursor in one of three modes and keeps the results in
// world space. A press runs HitTest to pick the object and clears the statistics; the press and
// the later drag steps then go through UpdateMeasureFrame, which brings the ray into mesh space,
// sets up the axes and calls the step for the mode. A step writes to Current only once it has a
// result, and only then do bHasCurrent and Stats change. SaveCurrentMeasurement copies Current
// into the saved list, which the drawing code and the panel read.
IMPLEMENT_ENUM(EQKMeasureToolMode, "QelmarkAppCore", PointToPoint, MinThickness, EnclosingCircle)
IMPLEMENT_ENUM(EQKMeasureToolSnapMode, "QelmarkAppCore", None, Vertices, Edges, Centroids)
IMPLEMENT_ENUM(EQKMeasureToolDirection, "QelmarkAppCore", AxisX, AxisY, AxisZ, Normal)

BEGIN_OBJECT_CLASS(UQKMeasureToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(MeasureMode, CPF_Edit)
    OBJECT_PROPERTY(SnapMode, CPF_Edit)
    OBJECT_PROPERTY(Direction, CPF_Edit)
    OBJECT_PROPERTY(bWorldFrame, CPF_Edit)
    OBJECT_PROPERTY(NumDecimals, CPF_Edit)
    OBJECT_PROPERTY(bShowSaved, CPF_Edit)
    OBJECT_PROPERTY(SavedMeasureName, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKMeasureTool, "QelmarkAppCore")
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(LastHitTargetSO)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKMeasureToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FDynamicMeshAABBTree3;
using UE::Geometry::FFrame3d;
using UE::Geometry::FRay3d;

namespace
{
constexpr int ShiftModifier = FQKModifierInputTargets::ShiftModifierID;
constexpr int CtrlModifier = FQKModifierInputTargets::CtrlModifierID;

const FLinearColor Red(1, 0, 0, 1);
const FLinearColor Yellow(1, 1, 0, 1);
const FLinearColor Green(0, 1, 0, 1);
const FLinearColor Grey(0.2f, 0.2f, 0.2f, 1);

// The direction is normalised again because a scaled transform changes its length: with a scale of
// 2, (1, 0, 0) comes out as (0.5, 0, 0) and is brought back to (1, 0, 0). A ray parameter is then
// a distance in mesh units.
FRay3d ToLocalRay(const FTransform& Transform, const FRay& WorldRay)
{
    const FVector3d Origin = Transform.InverseTransformPosition(WorldRay.Origin);
    const FVector3d Direction = Transform.InverseTransformVector(WorldRay.Direction);
    return FRay3d(Origin, Direction.GetSafeNormal(0.0, FVector3d(1, 0, 0)), true);
}

} // namespace

UInteractiveTool* UQKMeasureToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UQKMeasureTool>(SceneState.ToolManager);
}

void UQKMeasureTool::Setup()
{
    UInteractiveTool::Setup();
    QK::AddShiftCtrlInputBehaviors(this, this, this, this);

    Settings = NewObject<UQKMeasureToolSettings>(this);
    AddToolPropertySource(Settings.Get());
    // The points of a measurement mean different things in each mode, and MeasurePointToPoint
    // would carry on from whatever Current holds, so a mode change drops it. The statistics stay
    // until the next press.
    Settings->WatchProperty<EQKMeasureToolMode>(Settings->MeasureMode, [this](EQKMeasureToolMode) { bHasCurrent = false; });
    Settings->RestoreProperties(this, FString());
}

void UQKMeasureTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (Settings)
        Settings->SaveProperties(this, FString());
    UInteractiveTool::Shutdown(ShutdownType);
}

void UQKMeasureTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(Settings.Get());
}

void UQKMeasureTool::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    if (ModifierID == ShiftModifier)
        bShiftDown = bIsOn;
    else if (ModifierID == CtrlModifier)
        bCtrlDown = bIsOn;
}

// Besides answering the query, a hit stores the object, distance and normal that the later steps
// rely on. A miss, or a nearest object that is not a dynamic mesh, returns early and leaves the
// former target in place.
FInputRayHit UQKMeasureTool::HitTest(const FInputDeviceRay& Ray)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Settings || !Scene || int32(Settings->MeasureMode) < 0 || int32(Settings->MeasureMode) > 2)
        return FInputRayHit();
    FZVHitResult Hit;
    auto* MeshObject = Cast<UDynamicMeshSO>(Scene->FindNearestHitObject(Ray.WorldRay, Hit));
    if (!MeshObject)
        return FInputRayHit();
    LastHitTargetSO = MeshObject;
    LastHitDistance = Hit.HitDistance;
    LastHitNormal = Hit.HitNormal;
    return FInputRayHit(Hit.HitDistance, Hit.HitNormal);
}

FInputRayHit UQKMeasureTool::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    return HitTest(PressPos);
}

// The hit test comes first because UpdateMeasureFrame works on the object it stores. A press
// clears the statistics but keeps Current, which is what lets a Shift press in mode 0 move the
// second end of a distance already there.
void UQKMeasureTool::OnClickPress(const FInputDeviceRay& PressPos)
{
    HitTest(PressPos);
    Stats = FQKMeasureStats();
    UpdateMeasureFrame(PressPos);
    LastDragRay = PressPos;
}

void UQKMeasureTool::OnClickDrag(const FInputDeviceRay& DragPos)
{
    // The movement is taken from the last ray that was used, not from the last event, so slow
    // motion adds up: of two moves of 0.06 pixels in the same direction, the first is skipped and
    // the second measures.
    if ((DragPos.ScreenPosition - LastDragRay.ScreenPosition).Size() < 0.1)
        return;
    // There is no new hit test here, so the drag keeps measuring the object chosen by the press
    // even if another one lies in front.
    UpdateMeasureFrame(DragPos);
    LastDragRay = DragPos;
}

void UQKMeasureTool::UpdateMeasureFrame(const FInputDeviceRay& Ray)
{
    const int32 Mode = Settings ? int32(Settings->MeasureMode) : -1;
    if (Mode < 0 || Mode > 2 || !LastHitTargetSO)
        return;
    const FTransform Transform = LastHitTargetSO->GetTransform();
    const FRay3d LocalRay = ToLocalRay(Transform, Ray.WorldRay);
    FFrame3d Frame;
    // Mode 0 applies the axes to world-space points, so the default frame gives the world axes and
    // the object's own axes need its rotation. The other modes work in mesh space, where the
    // default frame is the object's own and the world axes need the inverse rotation: for an
    // object turned 90 degrees about Z, world X is (0, -1, 0) there.
    if (Mode == 0 && !Settings->bWorldFrame)
        Frame = FFrame3d(Transform.GetTranslation(), Transform.GetRotation());
    else if (Mode != 0 && Settings->bWorldFrame)
        Frame = FFrame3d(Transform.InverseTransformPosition(FVector3d(0, 0, 0)), Transform.GetRotation().Inverse());

    bool bMeasured = false;
    LastHitTargetSO->ProcessMeshWithSpatial([&](const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Tree) {
        if (Mode == 0)
            bMeasured = MeasurePointToPoint(Mesh, Tree, LocalRay, Transform, Frame);
        else if (Mode == 1)
            bMeasured = MeasureThickness(Mesh, Tree, LocalRay, Transform, Frame);
        else
            bMeasured = MeasurePartDiameter(Mesh, Tree, LocalRay, Transform, Frame);
    });
    if (!bMeasured)
        return;
    bHasCurrent = true;
    // An accepted step counts once, so a drag that yields 2, 4 and 3 adds 9 to Sum and 3 to Count,
    // from which GetAverageText makes 3.
    Stats.Min = std::min(Stats.Min, Current.Value);
    Stats.Max = std::max(Stats.Max, Current.Value);
    Stats.Sum += Current.Value;
    ++Stats.Count;
}

bool UQKMeasureTool::HitAndSnap(const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Tree, const FRay3d& LocalRay, FVector3d& PointOut,
                                int32& TriangleOut) const
{
    QK::FTriangleRayHit Hit;
    TriangleOut = QK::FindNearestHitTriangle(Mesh, Tree, LocalRay, Hit);
    if (TriangleOut < 0)
        return false;
    PointOut = LocalRay.Origin + LocalRay.Direction * Hit.RayParameter;
    // The snap setting is cast by its number, so EQKMeasureToolSnapMode and QK::ESnapTarget must
    // list their values in the same order.
    QK::SnapHitPoint(Mesh, QK::ESnapTarget(Settings->SnapMode), PointOut, TriangleOut);
    return true;
}

bool UQKMeasureTool::MeasurePointToPoint(const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Tree, const FRay3d& LocalRay,
                                         const FTransform& Transform, const FFrame3d& Frame)
{
    FVector3d Point;
    int32 Triangle = -1;
    if (!HitAndSnap(Mesh, Tree, LocalRay, Point, Triangle))
        return false;
    const FVector3d World = Transform.TransformPosition(Point);
    // The first hit puts both ends on the same spot, a distance of 0. After that a hit moves
    // PointA, or PointB while Shift is down, and the other end is taken from the measurement
    // before.
    if (!bHasCurrent)
        Current.PointA = Current.PointB = World;
    else if (bShiftDown)
        Current.PointB = World;
    else
        Current.PointA = World;
    Current.PointC = Current.PointB;
    if (Settings->Direction != EQKMeasureToolDirection::Normal)
    {
        // Only the part of the distance along the axis counts: with PointA (0, 0, 0), PointB (3,
        // 4, 0) and the X axis, PointB becomes (3, 0, 0) and the value is 3 instead of 5. PointC
        // holds PointB from before this step, for the grey line in DrawMeasurement.
        const FVector3d Axis = Frame.GetAxis(int32(Settings->Direction));
        Current.PointB = Current.PointA + Axis * ((Current.PointB - Current.PointA) | Axis);
    }
    Current.Type = 0;
    Current.Value = (Current.PointB - Current.PointA).Length();
    return true;
}

bool UQKMeasureTool::MeasureThickness(const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Tree, const FRay3d& LocalRay,
                                      const FTransform& Transform, const FFrame3d& Frame)
{
    FVector3d Point;
    int32 Triangle = -1;
    if (!HitAndSnap(Mesh, Tree, LocalRay, Point, Triangle))
        return false;
    const QK::FQKThicknessResult Thickness = QK::MeasureThicknessAtHit(Mesh, Tree, Point, Triangle, int32(Settings->Direction), Frame);
    if (Thickness.Type == 0)
        return false;
    Current.Type = 1;
    // The thickness is found in mesh space, but both ends go to world space before the length is
    // taken, so the object's scale counts: 5 mesh units along a direction scaled by 2 give 10.
    Current.PointA = Transform.TransformPosition(Thickness.PointA);
    Current.PointB = Transform.TransformPosition(Thickness.PointB);
    Current.PointC = Current.PointA;
    Current.Value = (Current.PointB - Current.PointA).Length();
    return true;
}

bool UQKMeasureTool::MeasurePartDiameter(const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Tree, const FRay3d& LocalRay,
                                         const FTransform& Transform, const FFrame3d& Frame)
{
    FVector3d Point;
    int32 Triangle = -1;
    if (!HitAndSnap(Mesh, Tree, LocalRay, Point, Triangle))
        return false;
    // The segments are collected in a local vector and moved into Current only on success, so a
    // step that finds no circle leaves the drawn outline as it was.
    std::vector<UE::Geometry::FSegment3d> Segments;
    const QK::FQKEnclosingCircleResult Circle =
        QK::ComputeEnclosingCircle(Mesh, Point, Triangle, int32(Settings->Direction), Frame, Transform, &Segments, Scratch);
    if (Circle.Type == 0)
        return false;
    Current.Type = 2;
    // Only the hit point is still in mesh space here. ComputeEnclosingCircle was given the
    // transform, and its points, frame and radius are stored as they come.
    Current.PointC = Transform.TransformPosition(Point);
    Current.PointA = Circle.PointA;
    Current.PointB = Circle.PointB;
    Current.Frame = Circle.Frame;
    Current.Radius = Circle.Radius;
    Current.Segments = std::move(Segments);
    Current.Value = (Current.PointB - Current.PointA).Length();
    return true;
}

// Saves a copy, so the current measurement stays live. An empty name is replaced by one for the
// type, and the index is one above the largest in use for that name: saving "Gap" three times
// gives the indices 0, 1 and 2, shown by DisplayName as "Gap", "Gap_1" and "Gap_2".
void UQKMeasureTool::SaveCurrentMeasurement(const FString& Name)
{
    if (!bHasCurrent)
        return;
    FQKMeasurement Saved = Current;
    Saved.Name = !Name.empty() ? Name : Saved.Type == 0 ? FString("Distance") : Saved.Type == 1 ? FString("Thickness") : FString("Diameter");
    int32 Largest = -1;
    for (const FQKMeasurement& Existing : SavedMeasurements)
        if (Existing.Name == Saved.Name)
            Largest = std::max(Largest, Existing.Index);
    Saved.Index = Largest + 1;
    SavedMeasurements.push_back(std::move(Saved));
}

void UQKMeasureTool::ClearSavedMeasurements()
{
    SavedMeasurements.clear();
}

int32 UQKMeasureTool::GetSavedMeasurementCount() const
{
    return int32(SavedMeasurements.size());
}

FString UQKMeasureTool::DisplayName(const FQKMeasurement& Measurement)
{
    return Measurement.Index >= 1 ? FString(std::string(Measurement.Name) + "_" + std::to_string(Measurement.Index)) : Measurement.Name;
}

void UQKMeasureTool::ForEachSavedMeasurement(const std::function<void(int32, const FString&, double)>& Callback) const
{
    for (const FQKMeasurement& Saved : SavedMeasurements)
        Callback(Saved.Type, DisplayName(Saved), Saved.Value);
}

FString UQKMeasureTool::FormatValue(const FString& Label, double Value) const
{
    return QK::FormatMeasurement(Label, Value, Settings ? Settings->NumDecimals : 1, "mm", false);
}

FString UQKMeasureTool::GetCurrentText() const
{
    return bHasCurrent ? FormatValue("Cur: ", Current.Value) : FString("--");
}

FString UQKMeasureTool::GetMinMaxText(bool bMax) const
{
    if (!bHasCurrent)
        return "--";
    return bMax ? FormatValue("Max: ", Stats.Max) : FormatValue("Min: ", Stats.Min);
}

FString UQKMeasureTool::GetAverageText() const
{
    // Stats.Count is at least 1 whenever there is a current measurement of this press; the guard
    // covers a measurement kept from before a mode change.
    return bHasCurrent && Stats.Count > 0 ? FormatValue("Avg: ", Stats.Sum / Stats.Count) : FString("--");
}

void UQKMeasureTool::DrawMeasurement(FToolDataVisualizer& Draw, const FQKMeasurement& Measurement) const
{
    if (Measurement.Type == 0)
    {
        if (Settings && Settings->Direction != EQKMeasureToolDirection::Normal)
        {
            // The grey line joins the second point to its projection on the axis. With the Normal
            // direction no projection is made and the two points coincide, so there is nothing to
            // show.
            Draw.DrawLine(Measurement.PointC, Measurement.PointB, Grey, 2.0f, false);
            Draw.DrawPoint(Measurement.PointC, Grey, 8.0f, false);
        }
        Draw.DrawPoint(Measurement.PointA, Red, 12.0f, false);
        Draw.DrawLine(Measurement.PointA, Measurement.PointB, Yellow, 4.0f, false);
        Draw.DrawPoint(Measurement.PointB, Red, 8.0f, false);
        return;
    }
    if (Measurement.Type == 1)
    {
        Draw.DrawPoint(Measurement.PointA, Red, 12.0f, false);
        Draw.DrawLine(Measurement.PointA, Measurement.PointB, Yellow, 4.0f, false);
        Draw.DrawPoint(Measurement.PointB, Red, 8.0f, false);
        return;
    }
    Draw.DrawPoint(Measurement.PointA, Red, 8.0f, false);
    Draw.DrawLine(Measurement.PointA, Measurement.PointB, Yellow, 1.0f, false);
    Draw.DrawPoint(Measurement.PointB, Red, 8.0f, false);
    Draw.DrawPoint(Measurement.PointC, Red, 12.0f, false);
    Draw.DrawPoint(Measurement.Frame.Origin, Green, 12.0f, false);
    // The circle and the segments are drawn twice: a thin pass without depth test that shows
    // through the part, and a thick pass with depth test that appears only where nothing is in
    // front.
    Draw.DrawCircle(Measurement.Frame.Origin, Measurement.Frame.Z(), Measurement.Radius, 128, Green, 1.0f, false);
    Draw.DrawCircle(Measurement.Frame.Origin, Measurement.Frame.Z(), Measurement.Radius, 128, Green, 4.0f, true);
    for (const UE::Geometry::FSegment3d& Segment : Measurement.Segments)
    {
        Draw.DrawLine(Segment.StartPoint(), Segment.EndPoint(), Red, 1.0f, false);
        Draw.DrawLine(Segment.StartPoint(), Segment.EndPoint(), Red, 3.0f, true);
    }
}

void UQKMeasureTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    FToolDataVisualizer Draw;
    Draw.BeginFrame(RenderAPI);
    if (bHasCurrent)
        DrawMeasurement(Draw, Current);
    if (Settings && Settings->bShowSaved)
        for (const FQKMeasurement& Saved : SavedMeasurements)
            DrawMeasurement(Draw, Saved);
    Draw.EndFrame();
}

void UQKMeasureTool::DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
{
    const FSceneView* View = RenderAPI ? RenderAPI->GetSceneView() : nullptr;
    if (!Canvas || !View)
        return;
    const double Scale = Canvas->GetDPIScale() > 0.0f ? Canvas->GetDPIScale() : 1.0;
    const auto Label = [&](const FQKMeasurement& Measurement) {
        const FVector3d Anchor = Measurement.Type == 0 ? (Measurement.PointA + Measurement.PointB) * 0.5 : Measurement.PointA;
        FVector2D Pixel;
        if (!QK::ProjectToViewPixel(*View, Anchor, Pixel))
            return;
        const FString Text = FormatValue("", Measurement.Value);
        const double Width = QK::HUDCharWidth * double(Text.size());
        // The text is centred on the anchor and raised by one and a half character heights. Those
        // sums are in view pixels, while the canvas applies its DPI scale to what it is given, so
        // the result is divided by Scale: pixel 300 at a scale of 1.5 is drawn at 200.
        QK::DrawShadowedText(*Canvas, FVector2D((Pixel.X - double(int64(Width) / 2)) / Scale, (Pixel.Y - 1.5 * QK::HUDCharHeight) / Scale), Text);
    };
    if (bHasCurrent)
        Label(Current);
    if (Settings && Settings->bShowSaved)
        for (const FQKMeasurement& Saved : SavedMeasurements)
            Label(Saved);
}
