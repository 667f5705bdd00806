// The working side of the ModelGrid editor: how the settings reach the edit machine when a stroke
// begins, the stroke life cycle, the mode setters with the mode-dependent panel state, the option
// lists of the cell-shape settings, and the refresh of the chunk preview and the one-cell preview.

#include "Tools/ModelGridEditor/ModelGridEditorTool.h"

#include "GridActor/ZVGridMaterialSet.h"
#include "GridActor/ZVModelGridPreview.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "Misc/DateTime.h"
#include "PreviewMesh.h"
#include "Tools/ModelGridEditor/ModelGridEditorRemesh.h"
#include "Tools/ModelGridEditor/ModelGridEditorState.h"
#include "ZorvaneGrid/ModelGridCellMeshAppend.h"
#include "ZorvaneGrid/ModelGridCellMeshCache.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"

#include "ModelGridEditorConversions.h"

#include <algorithm>

// Turns tool settings and pointer strokes into calls on the edit machine, then carries the
// resulting changes to the meshes on screen. OnStrokeBegin opens a change, copies colours,
// material, brush and symmetry into the machine and starts a numbered operation; queued
// StrokeCells reach it through FlushStrokeCells, and OnStrokeEnd closes the operation, emits the
// change and refreshes previews and chunks. An active operation is what counts as a held stroke,
// and edits arriving meanwhile wait in EditsAfterStroke. The mode setters store a value, broadcast
// it, then refresh the sub-tool and the panels. All these steps share EditorState, so they depend
// on the order in which they run.
#define LOCTEXT_NAMESPACE "UModelGridEditorTool"

using namespace ModelGridEditorMath;

namespace
{
/** When the one-cell preview last stopped being eligible; program-wide, as one tool runs at a time. */
FDateTime CellPreviewEligibleSince;

/** The largest number of keys along one axis of the grid: no brush or extent needs more. */
int32 GetGridKeySpan(const ZV::ModelGrid& Grid)
{
    // Key bounds include both ends, hence the + 1 below: keys -8 to 7 along an axis give 7 - (-8)
    // + 1 = 16. An empty box returns 0 before its limits are used in arithmetic.
    const ZV::AxisBox3i& Bounds = Grid.CellIndexBounds;
    if (Bounds.IsEmpty())
        return 0;
    return std::max({Bounds.Max.x - Bounds.Min.x + 1, Bounds.Max.y - Bounds.Min.y + 1, Bounds.Max.z - Bounds.Min.z + 1});
}

/** Appends one cell of any drawable type, placed in Box; other types append nothing. */
void AppendPreviewCell(const ZV::ModelGridCellMeshCache& Cache, const ZV::ModelGridCell& Cell, const ZV::Vector3d& CellDimensions,
                       const ZV::AxisBox3d& Box, ZV::IModelGridChunkMeshBuilder& Builder)
{
    // The transform is worked out from the cell and the cell dimensions first, because the append
    // calls below all take it to place the shape in Box.
    ZV::ModelGridCellTransform Transform;
    ZV::ModelGridCell::GetShapeTransform(Cell, CellDimensions, Transform, false);
    const ZV::ModelGridCellMeshMaterial Material = ZV::ModelGridCellMeshMaterial::FromCell(Cell);
    ZV::ModelGridCellMeshScratch Scratch;
    using EType = ZV::EModelGridCellType;
    switch (Cell.CellType)
    {
    // Filled and Slab share one append routine with the same arguments, so a difference in shape
    // between them has to come through Transform.
    case EType::Filled:
    case EType::Slab: ZV::AppendFilledCell(Cache, Box, Material, Builder, Transform, Scratch); break;
    case EType::Ramp: ZV::AppendRampCell(Cache, Box, Material, Builder, Transform, Scratch); break;
    case EType::Corner: ZV::AppendCornerCell(Cache, Box, Material, Builder, Transform, Scratch); break;
    case EType::Pyramid: ZV::AppendPyramidCell(Cache, Box, Material, Builder, Transform, Scratch); break;
    case EType::Peak: ZV::AppendPeakCell(Cache, Box, Material, Builder, Transform, Scratch); break;
    case EType::Cylinder: ZV::AppendCylinderCell(Cache, Box, Material, Builder, Transform, Scratch); break;
    case EType::CutCorner: ZV::AppendCutCornerCell(Cache, Box, Material, Builder, Transform, Scratch); break;
    default: break;
    }
}

// Returns Value unchanged when the range is inverted, as std::clamp has undefined behaviour when
// its upper limit lies below its lower one. With a range of 0 to 16, 40 becomes 16 and -3 becomes
// 0.
int32 ClampToRange(int32 Value, int32 Min, int32 Max)
{
    return Max < Min ? Value : std::clamp(Value, Min, Max);
}
} // namespace

// Translates the panel's cell type into the integer code that SetCellType and GetTemplateCell take
// on the edit machine. The codes do not follow a simple sequence (CutCorner is 10, Pyramid 7), so
// a new panel type needs its own case or it falls back to 1.
int32 UModelGridEditorTool::ToGridCellType(EModelGridDrawCellType CellType)
{
    switch (CellType)
    {
    case EModelGridDrawCellType::Slab: return 4;
    case EModelGridDrawCellType::Ramp: return 5;
    case EModelGridDrawCellType::Corner: return 6;
    case EModelGridDrawCellType::CutCorner: return 10;
    case EModelGridDrawCellType::Pyramid: return 7;
    case EModelGridDrawCellType::Peak: return 8;
    case EModelGridDrawCellType::Cylinder: return 9;
    default: return 1;
    }
}

// Returns the grid-local normal of a work plane, turned to face against the ray. Axis 1, 2 or 3
// selects X, Y or Z, and other values are clamped to the nearest of these. With an unrotated grid
// and Axis 3, a ray pointing down (0,0,-1) gives +Z, while a ray pointing up gives -Z.
FVector UModelGridEditorTool::GetWorkPlaneNormal(int32 Axis, const UE::Geometry::FFrame3d& GridFrame, const FVector& RayDirection)
{
    FVector Local(0, 0, 0);
    Local[std::clamp(Axis - 1, 0, 2)] = 1.0;
    FVector World = GridFrame.FromFrameVector(Local);
    // The ray direction is in world space, so the normal is compared there and converted back to
    // the grid frame afterwards. A positive dot product means that both point the same way and the
    // normal must be flipped.
    if ((World | RayDirection) > 0)
        World = -World;
    return GridFrame.ToFrameVector(World);
}

// Ctrl is excluded because ApplySettingsToEditMachine turns an Add stroke into an erase while it
// is down.
bool UModelGridEditorTool::IsAddEditWithoutCtrl() const
{
    return Settings->EditingMode == EModelGridEditorToolType::Model && ModelSettings->EditType == EModelGridDrawEditType::Add && !bCtrlDown;
}

// ---- Strokes ------------------------------------------------------------------------------------

void UModelGridEditorTool::OnStrokeBegin(const FRay& WorldRay, const FVector2D&, bool bFromClick)
{
    // A selection stroke edits no cells, so it opens neither a change nor a machine mode.
    // OnStrokeEnd has the matching early return; the two must stay paired.
    if (ActiveSubTool && ActiveSubTool == SelectSubTool)
    {
        ActiveSubTool->BeginStroke(WorldRay);
        return;
    }
    ZV::ModelGridEditMachine& Machine = EditorState->EditMachine;
    Machine.BeginChange();
    const FColor& Paint = ColorSettings->PaintColor;
    const FColor& Erase = ColorSettings->EraseColor;
    Machine.SetPrimaryColor(Paint.R, Paint.G, Paint.B);
    Machine.SetSecondaryColor(Erase.R, Erase.G, Erase.B);
    // Ctrl is sampled here for the colour and again in ApplySettingsToEditMachine for the edit
    // type, both at the start of the stroke.
    Machine.SetUseSecondaryColor(bCtrlDown);

    ApplyPaintMaterialToEditMachine();
    // The ranges are written before the machine receives the address of this object, which lives
    // in EditorState. With randomising off, the variation is cleared explicitly so that one set by
    // an earlier stroke does not linger.
    ZV::ModelGridColorVariation& Randomizer = EditorState->ColorRandomizer;
    Randomizer.HueRange = double(ColorSettings->HueRange);
    Randomizer.SaturationRange = double(ColorSettings->SaturationRange);
    Randomizer.ValueRange = double(ColorSettings->ValueRange);
    if (ColorSettings->bRandomize)
        Machine.SetColorVariation(&Randomizer);
    else
        Machine.ClearColorVariation();

    // Brush, cell type, plane and symmetry go in before BeginMode, so the operation starts with
    // this stroke's settings. The sub-tool begins after that, when the machine mode has been
    // started.
    ApplySettingsToEditMachine(WorldRay);
    Machine.BeginMode(GetStrokeOperationCode(bFromClick));
    if (ActiveSubTool)
        ActiveSubTool->BeginStroke(WorldRay);
    AccumulateDirtyBounds();
}

// Selects painting by colour first and switches to a material index only once a usable one is
// found, so each early return leaves colour painting in force.
void UModelGridEditorTool::ApplyPaintMaterialToEditMachine()
{
    ZV::ModelGridEditMachine& Machine = EditorState->EditMachine;
    Machine.SetPaintMaterialIndexMode(0);
    const std::vector<FGridMaterialListItem>& List = ColorSettings->AvailableMaterials;
    const int32 Selected = ColorSettings->SelectedMaterialIndex;
    // Entry 0 stands for no material here, and an index past the list is ignored. With three
    // entries, 1 and 2 are accepted.
    if (Selected <= 0 || Selected >= int32(List.size()))
        return;
    // A cell names its material by the index the table resolves to that entry's id, not by the
    // entry's place in the list: ids need not run from 0.
    uint32 CellIndex = 0;
    // A resolved index of 0 is refused just like a failed lookup; the user is told and the stroke
    // goes on with the plain colour.
    if (!FindCellIndexForGridMaterialKey(uint32(List[size_t(Selected)].MaterialID), CellIndex) || CellIndex == 0)
    {
        GetToolManager()->DisplayMessage(
            FText::Format(LOCTEXT("MaterialNotPaintable", "The material \"{0}\" has an id no cell can store; painting with the colour."),
                          FText::FromString(List[size_t(Selected)].Name)),
            EToolMessageLevel::UserWarning);
        return;
    }
    Machine.SetPaintMaterialIndexMode(1);
    Machine.SetPaintMaterialIndex(int32(CellIndex));
}

// Picks the operation number for BeginMode from the paint mode or the draw mode, depending on the
// editing mode. Unlisted modes fall back to 201 for painting and 100 for modelling.
int32 UModelGridEditorTool::GetStrokeOperationCode(bool bFromClick) const
{
    if (Settings->EditingMode == EModelGridEditorToolType::Paint)
    {
        switch (PaintSettings->PaintMode)
        {
        case EModelGridPaintMode::Brush2D: return 202;
        case EModelGridPaintMode::Brush3D: return 203;
        case EModelGridPaintMode::ConnectedLayer: return 204;
        case EModelGridPaintMode::FillVolume: return 205;
        case EModelGridPaintMode::Rect2D: return 221;
        case EModelGridPaintMode::SingleFace: return 251;
        default: return 201;
        }
    }
    switch (ModelSettings->DrawMode)
    {
    case EModelGridDrawMode::Brush2D: return 101;
    case EModelGridDrawMode::Brush3D: return 102;
    // This draw mode alone depends on how the stroke started: a click runs 103, a drag runs 120.
    case EModelGridDrawMode::Connected: return bFromClick ? 103 : 120;
    case EModelGridDrawMode::FloodFill2D: return 104;
    case EModelGridDrawMode::Rect2D: return 121;
    default: return 100;
    }
}

// Copies the brush, cell, plane, edit, fill and symmetry settings into the edit machine. The ray
// is needed to decide which side of a fixed work plane faces the viewer.
void UModelGridEditorTool::ApplySettingsToEditMachine(const FRay& WorldRay)
{
    ZV::ModelGridEditMachine& Machine = EditorState->EditMachine;
    const ZV::ModelGrid& Grid = EditorState->WorkingGrid;
    // A brush wider than the grid reaches no further key, but would cost its whole volume.
    const int32 Radius = ClampToRange(BrushSettings->BrushRadius, 0, GetGridKeySpan(Grid));
    Machine.SetBrush(double(Radius), int32(BrushSettings->BrushShape));
    Machine.SetCellType(ToGridCellType(ModelSettings->CellType));
    const int32 WorkPlane = int32(ModelSettings->WorkPlane);
    // Planes 1 to 3 are fixed grid axes; any other value takes the Z axis of the hover frame as
    // the normal.
    const FVector Normal = WorkPlane >= 1 && WorkPlane <= 3 ? GetWorkPlaneNormal(WorkPlane, EditorState->GridFrame, WorldRay.Direction)
                                                            : HoverFrame.Z();
    Machine.SetWorkPlaneNormal(ToZV(Normal));
    int32 EditType = 0;
    // Ctrl is tested before Replace, so it overrides both Add and Replace. The resulting codes are
    // 0 for Add, 1 for Replace and 2 for Erase.
    if (ModelSettings->EditType == EModelGridDrawEditType::Erase || bCtrlDown)
        EditType = 2;
    else if (ModelSettings->EditType == EModelGridDrawEditType::Replace)
        EditType = 1;
    Machine.SetEditType(EditType);
    Machine.SetFillOptions(FillLayerSettings->FillMode.SelectedIndex, FillLayerSettings->FillOperation.SelectedIndex,
                           FillLayerSettings->Filter.SelectedIndex);

    const int32 Symmetry = ModelSettings->SymmetryMode.SelectedIndex;
    const ZV::AxisBox3i& Keys = Grid.CellIndexBounds;
    ZV::ModelGridSymmetryAxis XSym, YSym;
    // The plain and the offset mode both enable the axis; bOffset tells them apart. SymmetryMode
    // holds one value, so X and Y are never enabled together here.
    XSym.bEnabled = Symmetry == int32(EModelGridEditSymmetryMode::X) || Symmetry == int32(EModelGridEditSymmetryMode::OffsetX);
    // The origin is held within the grid's key range: with keys -8 to 7, an origin of 20 becomes
    // 7.
    XSym.Origin = ClampToRange(ModelSettings->SymmetryOrigin.X, Keys.Min.x, Keys.Max.x);
    XSym.bOffset = Symmetry == int32(EModelGridEditSymmetryMode::OffsetX);
    YSym.bEnabled = Symmetry == int32(EModelGridEditSymmetryMode::Y) || Symmetry == int32(EModelGridEditSymmetryMode::OffsetY);
    YSym.Origin = ClampToRange(ModelSettings->SymmetryOrigin.Y, Keys.Min.y, Keys.Max.y);
    YSym.bOffset = Symmetry == int32(EModelGridEditSymmetryMode::OffsetY);
    Machine.SetSymmetry(XSym, YSym);
}

void UModelGridEditorTool::OnStrokeUpdate(const FRay& WorldRay, const FVector2D&)
{
    if (ActiveSubTool)
        ActiveSubTool->ContinueStroke(WorldRay);
}

// Finishes the stroke in a fixed order: remaining hits, end of the operation, change record,
// previews, collision, chunks, sub-tool, and last the deferred edits.
void UModelGridEditorTool::OnStrokeEnd(const FRay&, const FVector2D&)
{
    if (ActiveSubTool && ActiveSubTool == SelectSubTool)
        return;
    // This must come before EndMode, since FlushStrokeCells discards queued cells when no mode is
    // active.
    FlushStrokeCells();
    ZV::ModelGridEditMachine& Machine = EditorState->EditMachine;
    if (Machine.IsModeActive())
        Machine.EndMode();
    AccumulateDirtyBounds();
    EmitGridChange();
    UpdatePreviews();
    // Collision is requested after UpdatePreviews, which remeshes the changed chunks, so that it
    // is built from the new geometry.
    PreviewGeometry->UpdateCollisionAsync();
    UpdateDirtyChunks();
    UpdateActiveSubTool();
    RunEditsAfterStroke();
}

bool UModelGridEditorTool::IsStrokeHeld() const
{
    return EditorState && EditorState->EditMachine.IsModeActive();
}

// Queues Edit and returns true while a stroke is held. On false nothing was queued or run, and the
// caller has to carry out the edit itself.
bool UModelGridEditorTool::DeferWhileStrokeHeld(std::function<void()> Edit)
{
    if (!IsStrokeHeld())
        return false;
    EditsAfterStroke.push_back(std::move(Edit));
    return true;
}

void UModelGridEditorTool::RunEditsAfterStroke()
{
    // An edit may start nothing that queues again (no stroke is held now), so one pass empties the list.
    std::vector<std::function<void()>> Edits;
    // Swapping into a local list first means that the member is already empty while the edits run,
    // so an edit touching the queue cannot disturb this loop.
    Edits.swap(EditsAfterStroke);
    for (const std::function<void()>& Edit : Edits)
        Edit();
}

void UModelGridEditorTool::FlushStrokeCells()
{
    ZV::ModelGridEditMachine& Machine = EditorState->EditMachine;
    if (!StrokeCells.empty() && Machine.IsModeActive())
    {
        const bool bFree = GetStrokeMode() == EModelGridStrokeMode::Free;
        // Free strokes replay the whole queue in order, while other stroke modes need just the
        // newest cell. With five cells queued, the loop starts at 0 or at 4. The emptiness test
        // above keeps size() - 1 from wrapping round.
        const size_t First = bFree ? 0 : StrokeCells.size() - 1;
        for (size_t Index = First; Index < StrokeCells.size(); ++Index)
        {
            const FModelGridStrokeCell& Cell = StrokeCells[Index];
            Machine.UpdateHit(ToZV(Cell.Key), ToZV(Cell.LocalPoint), ToZV(Cell.LocalNormal));
        }
    }
    // The queue is cleared even when no mode was active, so stale cells cannot leak into the next
    // stroke.
    StrokeCells.clear();
    AccumulateDirtyBounds();
}

void UModelGridEditorTool::AccumulateDirtyBounds()
{
    ZV::ModelGridEditing::AccumulateDirtyBounds(*EditorState);
}

void UModelGridEditorTool::UpdateDirtyChunks()
{
    FModelGridEditorState& State = *EditorState;
    if (State.ChunkUpdateBounds.IsEmpty())
        return;
    // The bounds are counted in cell keys, but the chunk set takes a box in local space, hence the
    // conversion. Emptying the bounds afterwards keeps the next call from updating the same chunks
    // again.
    State.ChunkSet.UpdateChunksInBox(State.WorkingGrid, KeyBoxToLocalBox(State.WorkingGrid, State.ChunkUpdateBounds));
    State.ChunkUpdateBounds = ZV::AxisBox3i::Empty();
}

// ---- Mode setters -------------------------------------------------------------------------------

void UModelGridEditorTool::SetEditingMode(EModelGridEditorToolType NewMode)
{
    if (Settings->EditingMode == NewMode)
        return;
    Settings->EditingMode = NewMode;
    // The watched properties are brought up to date silently, so the watcher does not report this
    // change a second time.
    Settings->SilentUpdateWatched();
    ApplyModeSwitch(NewMode);
}

void UModelGridEditorTool::ApplyModeSwitch(EModelGridEditorToolType NewMode)
{
    OnEditingModeChanged.Broadcast(NewMode);
    // The selection is dropped before the sub-tool and the gizmos are refreshed, so that both work
    // from the cleared state.
    bCellSelected = false;
    UpdateActiveSubTool();
    RefreshSelectionGizmos();
    UpdateModeUI();
}

void UModelGridEditorTool::FinishModeSetter()
{
    UpdateActiveSubTool();
    UpdateModeUI();
}

// An unchanged value returns before the broadcast, and the new value is stored ahead of it. A
// listener that sets the same value again therefore ends at once instead of looping; the next two
// setters work alike.
void UModelGridEditorTool::SetCellType(EModelGridDrawCellType NewType)
{
    if (ModelSettings->CellType == NewType)
        return;
    ModelSettings->CellType = NewType;
    OnCellTypeChanged.Broadcast(NewType);
    FinishModeSetter();
}

void UModelGridEditorTool::SetDrawMode(EModelGridDrawMode NewMode)
{
    if (ModelSettings->DrawMode == NewMode)
        return;
    ModelSettings->DrawMode = NewMode;
    OnDrawModeChanged.Broadcast(NewMode);
    FinishModeSetter();
}

void UModelGridEditorTool::SetPaintMode(EModelGridPaintMode NewMode)
{
    if (PaintSettings->PaintMode == NewMode)
        return;
    PaintSettings->PaintMode = NewMode;
    OnPaintModeChanged.Broadcast(NewMode);
    FinishModeSetter();
}

// Shows the property panels that fit the current mode: model or paint settings, the brush panel
// for 2D and 3D brushes, and the fill panel for the connected modes.
void UModelGridEditorTool::UpdateModeUI()
{
    const bool bPaint = Settings->EditingMode == EModelGridEditorToolType::Paint;
    const EModelGridPaintMode Paint = PaintSettings->PaintMode;
    const EModelGridDrawMode Draw = ModelSettings->DrawMode;
    SetToolPropertySourceEnabled(ModelSettings.Get(), !bPaint);
    SetToolPropertySourceEnabled(PaintSettings.Get(), bPaint);
    const bool bBrush = bPaint ? (Paint == EModelGridPaintMode::Brush2D || Paint == EModelGridPaintMode::Brush3D)
                               : (Draw == EModelGridDrawMode::Brush3D || Draw == EModelGridDrawMode::Brush2D);
    SetToolPropertySourceEnabled(BrushSettings.Get(), bBrush);
    const bool bFill = bPaint ? Paint == EModelGridPaintMode::ConnectedLayer : Draw == EModelGridDrawMode::Connected;
    SetToolPropertySourceEnabled(FillLayerSettings.Get(), bFill);
    const FText Message =
        bPaint ? LOCTEXT("ToolHotkeysMessage",
                         "[T] Model/Paint  [Ctrl] Erase  [1-5] Tool  [Shift+G] Pick Color  [Ctrl+Shift+G] Pick Secondary  [Shift+N] Pick WorkPlane [N] Cycle WorkPlane")
               : LOCTEXT("ToolHotkeysMessage",
                         "[T] Model/Paint  [Ctrl] Erase  [Shift] Select  [1-5] Tool  [Q] SolidCell  [Shift+G] Pick Cell   [Shift+N] Pick WorkPlane [N] Cycle WorkPlane");
    GetToolManager()->DisplayMessage(Message, EToolMessageLevel::UserNotification);
}

void UModelGridEditorTool::UpdateRSTOptionLists()
{
    UModelGridStandardRSTCellProperties& Cell = *CellSettings_StandardRST;
    const std::vector<FString> Translate = ZV::ModelGridEditorOptions::MakeTranslateOptions();
    for (FZVOrderedOptionSet* Set : {&Cell.TranslateX, &Cell.TranslateY, &Cell.TranslateZ})
    {
        Set->Options.clear();
        Set->AddOptions(Translate);
    }
    // The dimension choices depend on the selected dimension type, so this method has to run again
    // after that type changes.
    const std::vector<FString> Dimensions = ZV::ModelGridEditorOptions::MakeDimensionOptions(Cell.DimensionType_SelectedIndex);
    for (FZVOrderedOptionSet* Set : {&Cell.DimensionX, &Cell.DimensionY, &Cell.DimensionZ})
        Set->SetOptions(Dimensions);
}

// ---- Previews -----------------------------------------------------------------------------------

void UModelGridEditorTool::UpdatePreviews()
{
    const bool bEligible = MiscSettings->bShowCellPreview && Settings->EditingMode == EModelGridEditorToolType::Model &&
                           ModelSettings->DrawMode == EModelGridDrawMode::Single && ModelSettings->EditType == EModelGridDrawEditType::Add &&
                           !bCtrlDown && bHovering;
    // The time is pushed forward on each call that finds the preview ineligible, so it appears
    // once the conditions have held for 0.4 seconds. Ticks are 100 nanoseconds long: 5,000,000 of
    // them make 0.5 seconds and show the cell, 3,000,000 make 0.3 and do not.
    const FDateTime Now = FDateTime::Now();
    if (!bEligible)
        CellPreviewEligibleSince = Now;
    const bool bShowCell = bEligible && double(Now.GetTicks() - CellPreviewEligibleSince.GetTicks()) * 1e-7 >= 0.4;
    if (DrawPreviewMesh)
    {
        DrawPreviewMesh->SetVisible(bShowCell);
        if (bShowCell)
        {
            DrawPreviewMesh->SetTransform(FTransform(EditorState->GridFrame.Rotation, EditorState->GridFrame.Origin));
            UpdateCellPreviewMesh();
        }
    }
    // The one-cell preview is handled above this test because it follows the pointer even when no
    // grid cell has changed.
    if (!bPreviewDirty)
        return;
    RemeshDirtyChunks();
    PreviewGeometry->SetTransform(FTransform(EditorState->GridFrame.Rotation, EditorState->GridFrame.Origin));
    const float ShowGrid = MiscSettings->SubDLevel <= 0 ? 1.0f : 0.0f;
    // The parameter is sent when it differs from the last value applied. Without a material
    // AppliedShowGrid stays as it was, so a later refresh can still send it.
    if (ActiveMaterial && ShowGrid != AppliedShowGrid)
    {
        ActiveMaterial->SetScalarParameterValue(FName("ShowGrid"), ShowGrid);
        AppliedShowGrid = ShowGrid;
    }
    bPreviewDirty = false;
}

void UModelGridEditorTool::RemeshDirtyChunks()
{
    ZV::ModelGridEditing::RemeshDirtyChunks(*EditorState, *PreviewGeometry);
}

void UModelGridEditorTool::UpdateCellPreviewMesh()
{
    const int32 CellType = ToGridCellType(ModelSettings->CellType);
    // The cell comes from the edit machine's own template for this type and the hover normal.
    const ZV::ModelGridCell Cell = EditorState->EditMachine.GetTemplateCell(CellType, ToZV(HoverFrame.Z()));
    std::unique_ptr<ZV::IModelGridChunkMeshBuilder> Builder = EditorState->MeshFactory.CreateBuilder();
    // The box is used in grid space as it is; UpdatePreviews has already given the preview mesh
    // the grid frame's transform.
    const ZV::AxisBox3d Box = EditorState->WorkingGrid.GetCellBox(ToZV(HoverCellKey));
    AppendPreviewCell(EditorState->Mesher.GetCellMeshCache(), Cell, EditorState->WorkingGrid.CellDimensions, Box, *Builder);
    // If the factory supplies another kind of builder, the cast yields null and the preview keeps
    // its former mesh.
    if (const auto* Chunk = dynamic_cast<const FZVDynamicMeshChunkBuilder*>(Builder.get()))
        DrawPreviewMesh->UpdatePreview(&Chunk->GetMesh());
}

#undef LOCTEXT_NAMESPACE
