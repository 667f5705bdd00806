// The ModelGrid editor's keyboard actions, the coordinates it writes over the viewport, the lines
// and boxes it draws into the scene, and its per-frame work (view frame, stroke flush, preview
// refresh every second frame).

#include "Tools/ModelGridEditor/ModelGridEditorTool.h"

#include "BaseGizmos/CombinedTransformGizmo.h"
#include "Engine/Canvas.h"
#include "Mechanics/ConstructionPlaneMechanic.h"
#include "InteractiveToolManager.h"
#include "SceneView.h"
#include "ToolDataVisualizer.h"
#include "Tools/ModelGridEditor/ModelGridEditorState.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"

#include "ModelGridEditorConversions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Turns key presses into changes of the settings objects and the edit machine, and shows the hover
// state in the viewport. The three pick actions that read the hovered cell do nothing while the
// pointer is not hovering. Rendering stores the camera state; the tick converts it into the grid's
// own space and hands it to the edit machine before it flushes the stroke cells. The tick also
// rebuilds the list of preview cells, which later renders draw as points until the next rebuild.
#define LOCTEXT_NAMESPACE "UModelGridEditorTool"

using namespace ModelGridEditorMath;
using UE::Geometry::FFrame3d;

namespace
{
/** Counts the ticks of every editor instance; one tool runs at a time. */
int32 TickCounter = 0;

// Types without a case give back Current, so picking such a cell leaves the draw type as it was
// and the caller sees no change.
EModelGridDrawCellType FromGridCellType(ZV::EModelGridCellType Type, EModelGridDrawCellType Current)
{
    switch (Type)
    {
    case ZV::EModelGridCellType::Filled: return EModelGridDrawCellType::Solid;
    case ZV::EModelGridCellType::Slab: return EModelGridDrawCellType::Slab;
    case ZV::EModelGridCellType::Ramp: return EModelGridDrawCellType::Ramp;
    case ZV::EModelGridCellType::Corner: return EModelGridDrawCellType::Corner;
    case ZV::EModelGridCellType::Pyramid: return EModelGridDrawCellType::Pyramid;
    case ZV::EModelGridCellType::Peak: return EModelGridDrawCellType::Peak;
    case ZV::EModelGridCellType::Cylinder: return EModelGridDrawCellType::Cylinder;
    case ZV::EModelGridCellType::CutCorner: return EModelGridDrawCellType::CutCorner;
    default: return Current;
    }
}

/** Where a world point lands in the view's pixels; false behind the camera. */
bool ProjectToPixel(const FSceneView& View, const FVector& WorldPoint, FVector2D& OutPixel)
{
    const FVector4 Clip = View.ViewMatrices.GetViewProjectionMatrix().TransformPosition(WorldPoint);
    // W is zero or negative for a point level with or behind the camera. Dividing by it would fail
    // or mirror the point onto the screen, so such points are refused and OutPixel stays
    // untouched.
    if (Clip.W <= 0.0)
        return false;
    // After the division by W both axes run from -1 to 1. X maps -1 to Rect.Min.X and 1 to
    // Rect.Max.X. Y is flipped because pixels count downwards: 1 gives 0.5 - 0.5 = 0, which is
    // Rect.Min.Y.
    const FIntRect& Rect = View.UnscaledViewRect;
    OutPixel = FVector2D(Rect.Min.X + (Clip.X / Clip.W * 0.5 + 0.5) * (Rect.Max.X - Rect.Min.X),
                         Rect.Min.Y + (0.5 - Clip.Y / Clip.W * 0.5) * (Rect.Max.Y - Rect.Min.Y));
    return true;
}

FTransform ToTransform(const FFrame3d& Frame)
{
    return FTransform(Frame.Rotation, Frame.Origin);
}
}

// ---- Actions ------------------------------------------------------------------------------------

void UModelGridEditorTool::RegisterActions(FInteractiveToolActionSet& ActionSet)
{
    // Captures by reference, which holds because the helper is called just within this function.
    // The actions it passes on outlive the call, so they capture the tool pointer and nothing from
    // this stack frame.
    const auto Add = [&](int32 ID, const char* Name, FText Short, FText Description, EModifierKey::Type Modifiers, const FKey& Key,
                         std::function<void()> Action) {
        ActionSet.RegisterAction(this, ID, Name, std::move(Short), std::move(Description), Modifiers, Key, std::move(Action));
    };
    using namespace EModifierKey;
    Add(10001, "CycleToolMode", LOCTEXT("CycleToolModeUIName", "Model/Paint"), LOCTEXT("CycleToolModeTooltip", "Swap between Model and Paint modes"),
        None, EKeys::T, [this] {
            SetEditingMode(Settings->EditingMode == EModelGridEditorToolType::Model ? EModelGridEditorToolType::Paint
                                                                                    : EModelGridEditorToolType::Model);
        });
    Add(10500, "PickColorUnderCursor", LOCTEXT("PickColorUnderCursor", "Pick Color"),
        LOCTEXT("PickColorUnderCursorTooltip", "Switch the Color to the color of the block currently under the cursor"), Shift, EKeys::G,
        [this] { PickColorUnderCursor(false); });
    Add(10501, "PickEraseColorUnderCursor", LOCTEXT("PickEraseColorUnderCursor", "Pick Erase Color"),
        LOCTEXT("PickEraseColorUnderCursorTooltip", "Switch the Erase Color to the color of the block currently under the cursor"),
        Control | Shift, EKeys::G, [this] { PickColorUnderCursor(true); });
    Add(10510, "CycleDrawPlane", LOCTEXT("CycleDrawPlane", "Cycle Draw Plane"),
        LOCTEXT("CycleDrawPlaneTooltip", "Cycle through the available draw planes"), None, EKeys::N, [this] {
            // Relies on the work plane values being the four consecutive numbers 0 to 3: from 3,
            // (3 + 1) % 4 wraps to 0, the setting without a fixed axis. A new plane value needs a
            // new modulus.
            ModelSettings->WorkPlane = EModelGridWorkPlane((int32(ModelSettings->WorkPlane) + 1) % 4);
            // Records the new value as already seen, so the property watchers do not report this
            // change as an edit made by the user.
            ModelSettings->SilentUpdateWatched();
        });
    Add(10511, "PickDrawPlaneUnderCursor", LOCTEXT("PickDrawPlaneUnderCursor", "Pick Draw Plane"),
        LOCTEXT("PickDrawPlaneUnderCursorTooltip", "Set the Drawing Plane based on the block currently under the cursor"), Shift, EKeys::N,
        [this] { PickDrawPlaneUnderCursor(); });
    Add(10515, "CycleOrientationMode", LOCTEXT("CycleOrientationMode", "Cycle Placement Orientation Mode"),
        LOCTEXT("CycleOrientationModeTooltip", "Cycle through the available placement orientation modes"), None, EKeys::A, [this] {
            ModelSettings->OrientationMode = ModelSettings->OrientationMode == EModelGridDrawOrientationType::Fixed
                                                 ? EModelGridDrawOrientationType::AlignedToView
                                                 : EModelGridDrawOrientationType::Fixed;
            ModelSettings->SilentUpdateWatched();
        });
    Add(10516, "PickMirrorOrigin", LOCTEXT("PickMirrorOrigin", "Set Symmetry Origin"),
        LOCTEXT("PickMirrorOriginTooltip", "Set the Symmetry/Mirror Origin Location using the currently-hovered cell"), None, EKeys::M,
        [this] {
            // The symmetry origin takes X and Y of the hovered key; the height of the cell plays
            // no part.
            if (bHovering)
                ModelSettings->SymmetryOrigin = FIntVector2(HoverCellKey.X, HoverCellKey.Y);
        });
    Add(10530, "CycleRotationZ", LOCTEXT("CycleRotationZ", "Rotate around Z"),
        LOCTEXT("CycleRotationZTooltip", "Cycle through the available Z rotations"), None, EKeys::R, [this] { RotateAboutZ(1); });
    Add(10531, "CycleRotationZReverse", LOCTEXT("CycleRotationZReverse", "Rotate around -Z"),
        LOCTEXT("CycleRotationZReverseTooltip", "Cycle through the available Z rotations (reversed)"), Shift, EKeys::R,
        [this] { RotateAboutZ(-1); });
    Add(10540, "ResetToSolidCell", LOCTEXT("ResetToSolidCell", "Solid Cell Type"), LOCTEXT("ResetToSolidCellTooltip", "Reset to the Solid cell type"),
        None, EKeys::Q, [this] { SetCellType(EModelGridDrawCellType::Solid); });
    // The number keys each pass a draw mode together with its paint counterpart, and
    // SetDrawOrPaintTool uses the one that fits the editing mode. Key Four, for example, gives
    // Connected while modelling and ConnectedLayer while painting. FloodFill2D, FillVolume and
    // SingleFace have no key here.
    Add(10550, "SetTool_Single", LOCTEXT("SetTool_Single", "Set Active Tool - Single Block"),
        LOCTEXT("SetTool_Single_Tooltip", "Set the active tool to the Single Block tool"), None, EKeys::One,
        [this] { SetDrawOrPaintTool(EModelGridDrawMode::Single, EModelGridPaintMode::Single); });
    Add(10551, "SetTool_Brush2D", LOCTEXT("SetTool_Brush2D", "Set Active Tool - 2D Brush"),
        LOCTEXT("SetTool_Brush2D_Tooltip", "Set the active tool to the 2D Brush tool"), None, EKeys::Two,
        [this] { SetDrawOrPaintTool(EModelGridDrawMode::Brush2D, EModelGridPaintMode::Brush2D); });
    Add(10552, "SetTool_Brush3D", LOCTEXT("SetTool_Brush3D", "Set Active Tool - 3D Brush"),
        LOCTEXT("SetTool_Brush3D_Tooltip", "Set the active tool to the 3D Brush tool"), None, EKeys::Three,
        [this] { SetDrawOrPaintTool(EModelGridDrawMode::Brush3D, EModelGridPaintMode::Brush3D); });
    Add(10553, "SetTool_FillLayer", LOCTEXT("SetTool_FillLayer", "Set Active Tool - Fill Layer"),
        LOCTEXT("SetTool_FillLayer_Tooltip", "Set the active tool to the Fill Layer tool"), None, EKeys::Four,
        [this] { SetDrawOrPaintTool(EModelGridDrawMode::Connected, EModelGridPaintMode::ConnectedLayer); });
    Add(10554, "SetTool_Rect2D", LOCTEXT("SetTool_Rect2D", "Set Active Tool - Rectangle"),
        LOCTEXT("SetTool_Rect2D_Tooltip", "Set the active tool to the Rectangle tool"), None, EKeys::Five,
        [this] { SetDrawOrPaintTool(EModelGridDrawMode::Rect2D, EModelGridPaintMode::Rect2D); });
}

// Sets the mode of the current editing mode and drops the other argument. Whatever is not Paint
// counts as modelling.
void UModelGridEditorTool::SetDrawOrPaintTool(EModelGridDrawMode DrawMode, EModelGridPaintMode PaintMode)
{
    if (Settings->EditingMode == EModelGridEditorToolType::Paint)
        SetPaintMode(PaintMode);
    else
        SetDrawMode(DrawMode);
}

// Points the edit machine at the hovered cell, samples it there, and copies its type and colour
// into the settings. The flag chooses just which colour is written; the cell type is taken over in
// both cases.
void UModelGridEditorTool::PickColorUnderCursor(bool bEraseColor)
{
    if (!bHovering)
        return;
    ZV::ModelGridEditMachine& Machine = EditorState->EditMachine;
    // The hit has to be moved first, because the sampling below reads the cell at the machine's
    // current hit. If sampling fails, the settings keep their values.
    Machine.UpdateHitAtKey(ToZV(HoverCellKey));
    if (!Machine.SampleCellAtCurrentHit())
        return;
    // The current type is passed as the fallback, so a sampled type that has no draw type compares
    // equal below and SetCellType is skipped.
    const EModelGridDrawCellType Picked = FromGridCellType(ZV::EModelGridCellType(Machine.GetCellType()), ModelSettings->CellType);
    if (Picked != ModelSettings->CellType)
    {
        SetCellType(Picked);
        ModelSettings->SilentUpdateWatched();
    }
    // R, G and B come from the cell, while alpha is written as 255, so a picked colour is opaque.
    const ZV::ModelGridColor Color = Machine.GetPrimaryColor();
    (bEraseColor ? ColorSettings->EraseColor : ColorSettings->PaintColor) = FColor(Color.R, Color.G, Color.B, 255);
    ColorSettings->SilentUpdateWatched();
}

void UModelGridEditorTool::PickDrawPlaneUnderCursor()
{
    if (!bHovering)
        return;
    // The plane follows the axis with the largest absolute component, so both directions of an
    // axis give the same plane: (0, 0, -1) becomes 0, 0, 1 and selects Z. On a tie X wins over Y,
    // and Y over Z.
    const int32 X = std::abs(HoverAxisNormal.X), Y = std::abs(HoverAxisNormal.Y), Z = std::abs(HoverAxisNormal.Z);
    const EModelGridWorkPlane Plane = (X >= Y && X >= Z) ? EModelGridWorkPlane::X : (Y >= Z ? EModelGridWorkPlane::Y : EModelGridWorkPlane::Z);
    if (ModelSettings->WorkPlane != Plane)
    {
        ModelSettings->WorkPlane = Plane;
        ModelSettings->SilentUpdateWatched();
    }
}

void UModelGridEditorTool::RotateAboutZ(int32 Direction)
{
    // A selected cell takes the rotation itself, and the template for new cells then stays as it
    // is.
    if (bCellSelected)
    {
        RotateSelectedCell(2, Direction);
        return;
    }
    ZV::ModelGridEditMachine& Machine = EditorState->EditMachine;
    const int32 CellType = ToGridCellType(ModelSettings->CellType);
    // Template is a local copy taken for the current cell type and the hovered normal. Rotating it
    // has no effect on the machine until SetTemplateCell stores it, which happens just when
    // RotateOrientation returns true.
    ZV::ModelGridCell Template = Machine.GetTemplateCell(CellType, ToZV(HoverFrame.Z()));
    if (ZV::ModelGridCell::RotateOrientation(Template, 2, Direction))
        Machine.SetTemplateCell(CellType, Template);
}

// ---- HUD and rendering --------------------------------------------------------------------------

void UModelGridEditorTool::DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
{
    if (!Canvas || !RenderAPI || !bHasHoverTarget || MiscSettings->ShowCoords == EModelGridCoordinateDisplay::None)
        return;
    const FSceneView* View = RenderAPI->GetSceneView();
    if (!View)
        return;
    const FBox Box = FromZV(EditorState->WorkingGrid.GetCellBox(ToZV(HoverCellKey)));
    // The label is anchored at the top right of the cell on screen, so the loop seeks the largest
    // X and the smallest Y. The start values lie outside usual pixel ranges, so a projected corner
    // replaces them. If no corner projects, they remain and the text lands far outside the view.
    double X = -9999.0, Y = 9999.0;
    for (int32 Corner = 0; Corner < 8; ++Corner)
    {
        // The bits of Corner choose the maximum or minimum per axis: bit 0 for X, bit 1 for Y, bit
        // 2 for Z. Corner 5 is binary 101 and gives Max.X, Min.Y, Max.Z.
        const FVector Local((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y, (Corner & 4) ? Box.Max.Z : Box.Min.Z);
        FVector2D Pixel;
        if (ProjectToPixel(*View, EditorState->GridFrame.FromFramePoint(Local), Pixel))
        {
            X = std::max(X, Pixel.X);
            Y = std::min(Y, Pixel.Y);
        }
    }
    // Large enough for the longest text: three 32-bit numbers of at most 11 characters, two commas
    // and the terminator make 36.
    char Text[64];
    if (MiscSettings->ShowCoords == EModelGridCoordinateDisplay::ShowXYZ)
        std::snprintf(Text, sizeof(Text), "%d,%d,%d", HoverCellKey.X, HoverCellKey.Y, HoverCellKey.Z);
    else
        std::snprintf(Text, sizeof(Text), "%d,%d", HoverCellKey.X, HoverCellKey.Y);
    // Projection gives pixels while the canvas takes scaled units, hence the division. With X =
    // 310 and a scale of 2 the text starts at (310 + 10) / 2 = 160. A scale of zero or less is
    // replaced by 1.
    const double Scale = Canvas->GetDPIScale() > 0 ? Canvas->GetDPIScale() : 1.0;
    const FVector2D Position((X + 10) / Scale, (Y - 10) / Scale);
    // The black copy, shifted by one unit, goes first so that the white text lies on top and stays
    // readable on a bright background.
    Canvas->DrawText(Position + FVector2D(1, 1), Text, FLinearColor(0, 0, 0, 1));
    Canvas->DrawText(Position, Text, FLinearColor(1, 1, 1, 1));
}

void UModelGridEditorTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (!RenderAPI || !EditorState)
        return;
    // Kept in a member because OnTick has no render API and builds the machine's view frame from
    // this copy.
    CameraState = RenderAPI->GetCameraState();
    FToolDataVisualizer Draw;
    Draw.BeginFrame(RenderAPI, CameraState);
    const FTransform GridTransform = ToTransform(EditorState->GridFrame);
    // From here to the last PopTransform, coordinates are local to the grid, so cell boxes and
    // hover positions can be drawn without conversion.
    Draw.PushTransform(GridTransform);
    const ZV::ModelGrid& Grid = EditorState->WorkingGrid;
    const FVector D = FromZV(Grid.CellDimensions);
    const double C = std::max({D.X, D.Y, D.Z});
    // Side length of the plane square: three cells of the longest dimension, or more for a large
    // 2D or 3D brush. With a longest side of 50 it is 150, and a brush radius of 5 raises it to
    // 250.
    double G = 3.0 * C;
    if (ModelSettings->DrawMode == EModelGridDrawMode::Brush3D || ModelSettings->DrawMode == EModelGridDrawMode::Brush2D)
        G = std::max(G, BrushSettings->BrushRadius * C);
    const FLinearColor Red(1, 0, 0, 1);

    if (bHovering)
    {
        Draw.DrawPoint(HoverOrigin, Red, 5.0f, false);
        Draw.DrawLine(HoverOrigin, HoverOrigin + ToVector(HoverAxisNormal) * 20.0, Red, 1.0f, false);
        // Values 1 to 3 name a fixed plane axis. With 0 the square follows the face under the
        // pointer instead.
        const int32 WorkPlane = int32(ModelSettings->WorkPlane);
        const FVector N = WorkPlane >= 1 && WorkPlane <= 3 ? GetWorkPlaneNormal(WorkPlane, EditorState->GridFrame, LastInputRay.Direction)
                                                           : ToVector(HoverAxisNormal);
        // When adding, the hovered key is the target cell, so the face it grows from lies half a
        // cell against the normal; otherwise it is the cell's outer face, half a cell along it.
        // For cells of (100, 100, 50) and normal (0, 0, 1), N | D is 50, so adding moves the
        // centre by -25 on Z.
        const double H = IsAddEditWithoutCtrl() ? -0.5 : 0.5;
        // On the face the edit acts on: the near face for adding, the cell's own face otherwise.
        const FVector Center = FromZV(Grid.GetCellBox(ToZV(HoverCellKey)).Min) + D * 0.5 + N * (H * std::abs(N | D));
        const FFrame3d Plane(Center, N);
        const FVector SideX = Plane.X() * G * 0.5, SideY = Plane.Y() * G * 0.5;
        const FVector Corners[4] = {Center - SideX - SideY, Center + SideX - SideY, Center + SideX + SideY, Center - SideX + SideY};
        for (int32 Index = 0; Index < 4; ++Index)
            Draw.DrawLine(Corners[Index], Corners[(Index + 1) % 4], FLinearColor(0.5f, 0.5f, 0.5f, 1), 1.0f, false);
    }

    // GetWorldSpaceFocusBox asks for the bounds with the same argument, so camera focus frames the
    // box drawn here. Change both together.
    const ZV::AxisBox3i Keys = Grid.GetModifiedKeyBounds(4);
    const FVector Min(Keys.Min.x * D.X, Keys.Min.y * D.Y, Keys.Min.z * D.Z);
    // The maximum key is inclusive, so one is added to reach the far side of the last cell: keys 0
    // to 3 with a size of 50 span 0 to 200.
    const FVector Max((Keys.Max.x + 1) * D.X, (Keys.Max.y + 1) * D.Y, (Keys.Max.z + 1) * D.Z);
    Draw.DrawWireBox(FBox(Min, Max), FLinearColor(1, 1, 1, 1), 1.0f, true);
    const FLinearColor Blue(0, 0, 1, 1), Yellow(1, 1, 0, 1);
    Draw.DrawLine(FVector(Min.X, 0, 0), FVector(Max.X, 0, 0), Blue, 2.0f, true);
    Draw.DrawLine(FVector(0, Min.Y, 0), FVector(0, Max.Y, 0), Blue, 2.0f, true);
    // The outline of the bounds is laid on the grid's Z = 0 plane, whatever heights the box itself
    // covers.
    const FVector Rect[4] = {FVector(Min.X, Min.Y, 0), FVector(Max.X, Min.Y, 0), FVector(Max.X, Max.Y, 0), FVector(Min.X, Max.Y, 0)};
    for (int32 Index = 0; Index < 4; ++Index)
        Draw.DrawLine(Rect[Index], Rect[(Index + 1) % 4], Yellow, 2.0f, true);

    if (bCellSelected)
    {
        const FVector Corner = FromZV(Grid.GetCellBox(ToZV(SelectedKey)).Min);
        // Shape works on points measured from the cell's minimum corner, so that corner becomes
        // the origin on top of the grid transform. The PopTransform at the end of this block must
        // match, or the preview points below would be shifted.
        Draw.PushTransform(FTransform(FQuat::Identity, Corner));
        ZV::ModelGridCellTransform Shape;
        Grid.GetCellShapeTransform(ToZV(SelectedKey), Shape, false);
        // Sends a point of the unrotated cell box through the cell's shape transform, so the axes
        // and edges show how the cell is oriented.
        const auto P = [&Shape](double X, double Y, double Z) { return FromZV(Shape.TransformPoint(ZV::Vector3d{X, Y, Z})); };
        // A tenth of the mean cell size, which makes the coloured axes stick out past the yellow
        // edges. For cells of (100, 100, 40) the mean is 80 and the extra length 8.
        const double Extra = 0.1 * (D.X + D.Y + D.Z) / 3.0;
        const FVector Origin = P(0, 0, 0);
        Draw.DrawLine(Origin, P(D.X + Extra, 0, 0), FLinearColor(1, 0, 0, 1), 6.0f, true);
        Draw.DrawLine(Origin, P(0, D.Y + Extra, 0), FLinearColor(0, 1, 0, 1), 6.0f, true);
        Draw.DrawLine(Origin, P(0, 0, D.Z + Extra), FLinearColor(0, 0, 1, 1), 6.0f, true);
        const FVector Box[8] = {P(0, 0, 0), P(D.X, 0, 0), P(0, D.Y, 0), P(D.X, D.Y, 0), P(0, 0, D.Z), P(D.X, 0, D.Z), P(0, D.Y, D.Z), P(D.X, D.Y, D.Z)};
        // Nine of the twelve box edges. The three that meet in corner 0 are missing because the
        // coloured axes already cover them. In the corner index bit 0 stands for X, bit 1 for Y
        // and bit 2 for Z, so {1, 5} is an edge along Z.
        const int32 Edges[9][2] = {{1, 3}, {2, 3}, {1, 5}, {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
        for (const auto& Edge : Edges)
            Draw.DrawLine(Box[Edge[0]], Box[Edge[1]], Yellow, 3.0f, true);
        Draw.PopTransform();
    }

    if (bHovering && bHasHoverTarget && !PreviewCells.empty())
    {
        const bool bErase = ModelSettings->EditType == EModelGridDrawEditType::Erase || bCtrlDown;
        const FLinearColor Color = bErase ? FLinearColor(0, 0, 0, 1) : FLinearColor(0.95f, 0.1f, 0, 1);
        const EModelGridDrawMode Mode = ModelSettings->DrawMode;
        // In these modes the points are moved from the cell centre onto the face the edit acts on,
        // by the same half-cell rule as the plane square above. The other modes mark the centres.
        const bool bShift = Mode == EModelGridDrawMode::Single || Mode == EModelGridDrawMode::Connected;
        const FVector DrawNormal = FromZV(EditorState->EditMachine.GetWorkPlaneNormal());
        const double Sign = IsAddEditWithoutCtrl() ? -0.5 : 0.5;
        for (const FIntVector& Key : PreviewCells)
        {
            FVector Point = FromZV(Grid.GetCellBox(ToZV(Key)).Min) + D * 0.5;
            if (bShift)
                Point += DrawNormal * D * Sign;
            Draw.DrawPoint(Point, Color, 2.0f, false);
        }
    }
    Draw.PopTransform();
    if (ActiveSubTool)
    {
        // Phase 2 means an edit is under way, 1 means hovering and 0 neither. An active edit wins
        // over hovering. The grid transform has been popped by now, so the sub-tool is handed it
        // as an argument.
        const int32 Phase = EditorState->EditMachine.IsModeActive() ? 2 : (bHovering ? 1 : 0);
        ActiveSubTool->Render(Draw, GridTransform, Phase);
    }
    Draw.EndFrame();
}

// ---- Tick ---------------------------------------------------------------------------------------

void UModelGridEditorTool::OnTick(float)
{
    if (!EditorState)
        return;
    ZV::ModelGridEditMachine& Machine = EditorState->EditMachine;
    const FFrame3d& GridFrame = EditorState->GridFrame;
    ZV::Frame3d View;
    // The machine works in grid space, so the camera pose from the last render is converted. The
    // inverse grid rotation stands on the left because world rotation is grid rotation times local
    // rotation.
    View.Origin = ToZV(GridFrame.ToFramePoint(CameraState.Position));
    const FQuat LocalRotation = GridFrame.Rotation.Inverse() * CameraState.Orientation;
    View.Rotation = ZV::Quaterniond(LocalRotation.X, LocalRotation.Y, LocalRotation.Z, LocalRotation.W);
    Machine.SetViewFrame(View);
    Machine.SetAlignOrientationToView(ModelSettings->OrientationMode == EModelGridDrawOrientationType::AlignedToView);
    // Comes after the view frame and the orientation mode are set, so that queued cells are
    // applied with the current values.
    FlushStrokeCells();
    if (Settings)
    {
        // The refresh runs on even counts: 0 refreshes, 1 skips, 2 refreshes. In between,
        // PreviewCells keeps its contents, so the points do not flicker.
        if (TickCounter++ % 2 == 0)
        {
            UpdatePreviews();
            // Cleared even without a hover target, or the points of the last hovered cell would
            // stay on screen.
            PreviewCells.clear();
            if (bHovering && bHasHoverTarget)
                UpdatePreviewCells();
        }
    }
    if (PlaneMechanic && PlaneMechanic->PlaneTransformGizmo)
        PlaneMechanic->PlaneTransformGizmo->SetVisibility(MiscSettings->bShowGizmo);
}

void UModelGridEditorTool::UpdatePreviewCells()
{
    PreviewCells.clear();
    // The machine must hold the current settings before it is asked for targets, since the preview
    // is computed from its state.
    ApplySettingsToEditMachine(LastInputRay);
    // Tells PreviewTargets which mode to evaluate. The value 100 also serves the modes without a
    // case of their own, such as Single in both editors and SingleFace.
    int32 Code = 100;
    if (Settings->EditingMode == EModelGridEditorToolType::Paint)
    {
        switch (PaintSettings->PaintMode)
        {
        case EModelGridPaintMode::Brush2D: Code = 202; break;
        case EModelGridPaintMode::Brush3D: Code = 203; break;
        case EModelGridPaintMode::ConnectedLayer: Code = 204; break;
        case EModelGridPaintMode::FillVolume: Code = 205; break;
        case EModelGridPaintMode::Rect2D: Code = 221; break;
        default: Code = 100; break;
        }
    }
    else
    {
        switch (ModelSettings->DrawMode)
        {
        case EModelGridDrawMode::Brush2D: Code = 101; break;
        case EModelGridDrawMode::Brush3D: Code = 102; break;
        case EModelGridDrawMode::Connected: Code = 103; break;
        case EModelGridDrawMode::FloodFill2D: Code = 104; break;
        case EModelGridDrawMode::Rect2D: Code = 121; break;
        default: Code = 100; break;
        }
    }
    const EModelGridDrawMode Mode = ModelSettings->DrawMode;
    // For the 3D brush, targets inside this radius are skipped, so the preview shows a shell
    // instead of a solid block of points. With a radius of 5 the limit is 4.5: an offset of (4, 0,
    // 0) is dropped, (5, 0, 0) is kept.
    const double ShellRadius = 0.9 * BrushSettings->BrushRadius;
    EditorState->EditMachine.PreviewTargets(Code, ToZV(HoverCellKey), ToZV(HoverOrigin), ToZV(HoverFrame.Z()),
                                            [&](const ZV::ModelGridEditTarget& Target) {
                                                const FIntVector Key = FromZV(Target.Key);
                                                const FIntVector Delta = Key - HoverCellKey;
                                                if (Mode == EModelGridDrawMode::Brush3D &&
                                                    ToVector(Delta).Size() <= ShellRadius)
                                                    return;
                                                // Keeps a flood fill preview within 24 cells of the
                                                // hovered one on each axis, at most 49 cells across.
                                                // This bounds the number of points drawn, not the
                                                // fill itself.
                                                if (Mode == EModelGridDrawMode::FloodFill2D &&
                                                    std::max({std::abs(Delta.X), std::abs(Delta.Y), std::abs(Delta.Z)}) >= 25)
                                                    return;
                                                PreviewCells.push_back(Key);
                                            });
}

#undef LOCTEXT_NAMESPACE
