// Cell selection and shape editing in the ModelGrid editor: Shift+click selects a cell, its
// gizmos and shape settings follow it, and every reshaping (box-part click, edge drag, rotation,
// shape-setting edit) is one undo step. Also where edits become undo steps and where undo and redo
// bring the preview up to date.

#include "Tools/ModelGridEditor/ModelGridEditorTool.h"

#include "Engine/World.h"
#include "Gizmos/BoxRegionClickGizmo.h"
#include "Gizmos/EdgeOnAxisGizmo.h"
#include "Gizmos/UnitCellRotationGizmo.h"
#include "Gizmos/ZVGridGizmoTypes.h"
#include "GridActor/ZVModelGridPreview.h"
#include "InteractiveGizmoManager.h"
#include "InteractiveToolManager.h"
#include "Tools/ModelGridEditor/ModelGridEditChange.h"
#include "Tools/ModelGridEditor/ModelGridEditorState.h"
#include "ZorvaneGrid/ModelGridCellParams.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"
#include "ZorvaneGrid/ModelGridOrientationSearch.h"

#include "ModelGridEditorConversions.h"

#include <algorithm>
#include <cmath>

// Keeps the key of one selected cell and reads the cell afresh from the working grid whenever
// gizmos or edits need it. RefreshSelectionGizmos hides the gizmos and shape settings, then brings
// back those that suit the cell's type. An edit opens a change on the edit machine, writes through
// WriteCellAt and ends in EmitGridChange, which hands the delta to the tool manager as an undo
// step. The shape itself is packed in the bits of CellData, which the settings, the edge drag and
// the box clicks all rewrite. Rotations and settings edits asked for during a held stroke are
// deferred.
#define LOCTEXT_NAMESPACE "UModelGridEditorTool"

using namespace ModelGridEditorMath;
using UE::Geometry::FFrame3d;

namespace
{
// Relies on the numbering of the cell types: 4 to 10 must stay one unbroken run of types whose
// CellData holds the packed shape. The settings code reads and writes those bits only after this
// test.
bool IsShaped(ZV::EModelGridCellType Type)
{
    return uint32(Type) >= 4 && uint32(Type) <= 10;
}

// Clears the field and then writes the value into it, leaving the other bits alone. SetBits(Word,
// 12, 4, 7) sets bits 12 to 15 to 7, which is 0x7000. A value too wide for the field loses its
// high bits instead of spilling into the next one, so 17 in four bits becomes 1. NumBits must be
// below 64 for the shift to be defined.
uint64 SetBits(uint64 Word, int32 FirstBit, int32 NumBits, uint64 Value)
{
    const uint64 Mask = ((uint64(1) << NumBits) - 1) << FirstBit;
    return (Word & ~Mask) | ((Value << FirstBit) & Mask);
}

// Inverse of SetBits for the same position and width: bits 12 to 15 of 0x7000 give 7.
uint64 GetBits(uint64 Word, int32 FirstBit, int32 NumBits)
{
    return (Word >> FirstBit) & ((uint64(1) << NumBits) - 1);
}

// Limits the index before it becomes unsigned. Without this a list index of -1 would turn into all
// ones and, once masked to four bits, be stored as 15, the largest size, rather than 0.
uint64 ClampedBits(int32 Value, int32 Max)
{
    return uint64(std::clamp(Value, 0, Max));
}

/** The shape transform's operations as engine transforms, in order. */
std::vector<FTransform> ToTransformList(const ZV::ModelGridCellTransform& Transform)
{
    // Order matters, since a rotation after a translation places the shape elsewhere than the
    // reverse. An operation of another kind than the three below adds no entry, so the list can be
    // shorter than NumOperations.
    std::vector<FTransform> List;
    for (int32 Index = 0; Index < Transform.NumOperations; ++Index)
    {
        const auto& Op = Transform.Operations[Index];
        using EOp = ZV::ModelGridCellTransform::EOperation;
        if (Op.Kind == EOp::Translate)
            List.emplace_back(FQuat::Identity, FVector(Op.X, Op.Y, Op.Z));
        else if (Op.Kind == EOp::Rotate)
            List.emplace_back(FQuat(Op.X, Op.Y, Op.Z, Op.W), FVector(0, 0, 0));
        else if (Op.Kind == EOp::Scale)
            List.emplace_back(FQuat::Identity, FVector(0, 0, 0), FVector(Op.X, Op.Y, Op.Z));
    }
    return List;
}
} // namespace

// ---- Undo steps ---------------------------------------------------------------------------------

void UModelGridEditorTool::EmitGridChange()
{
    // Closes the open change, if there is one, and makes an undo step of it only when EndChange
    // returns a delta. A call with no open change is harmless, which lets callers use it to finish
    // whatever may be pending. The dirty bounds are gathered in either case.
    ZV::ModelGridEditMachine& Machine = EditorState->EditMachine;
    if (Machine.HasActiveChange())
    {
        auto Change = std::make_unique<FModelGrid_GridDeltaChange>();
        Change->Delta = Machine.EndChange();
        if (Change->Delta)
            GetToolManager()->EmitObjectChange(this, std::move(Change), LOCTEXT("ModelGrid_ModelEdit", "Edit Grid"));
    }
    AccumulateDirtyBounds();
}

void UModelGridEditorTool::OnGridDeltaApplied()
{
    // The bounds the delta touched are gathered first, and the preview is marked dirty before
    // UpdatePreviews runs. The gizmos come last because the delta may have reshaped, emptied or
    // restored the selected cell.
    AccumulateDirtyBounds();
    bPreviewDirty = true;
    UpdatePreviews();
    PreviewGeometry->UpdateCollisionAsync();
    UpdateDirtyChunks();
    ++GridChangeCount;
    RefreshSelectionGizmos();
}

// ---- Gizmo set-up -------------------------------------------------------------------------------

void UModelGridEditorTool::SetupSelectionGizmos()
{
    UInteractiveGizmoManager* Gizmos = GetToolManager()->GetPairedGizmoManager();
    if (!Gizmos)
        return;
    // The types must be registered before CreateGizmo can find them by name.
    ZV::RegisterGridGizmoTypes(Gizmos);
    // Each gizmo is created with this tool as its owner, which is what lets
    // ShutdownSelectionGizmos destroy them together. A failed creation or cast leaves null, hence
    // the checks before each use.
    UnitCellRotationGizmo = Cast<UUnitCellRotationGizmo>(Gizmos->CreateGizmo(ZV::UnitCellRotationGizmoType, "UnitCellRotationGizmo", this));
    EdgeGizmoA = Cast<UEdgeOnAxisGizmo>(Gizmos->CreateGizmo(ZV::EdgeOnAxisGizmoType, "EdgeGizmoA", this));
    EdgeGizmoB = Cast<UEdgeOnAxisGizmo>(Gizmos->CreateGizmo(ZV::EdgeOnAxisGizmoType, "EdgeGizmoB", this));
    BoxPartsClickGizmo = Cast<UBoxRegionClickGizmo>(Gizmos->CreateGizmo(ZV::BoxRegionClickGizmoType, "BoxPartsGizmo", this));
    // Shift+click selects and deselects cells. The gizmos sit over the selected cell and capture
    // before the tool, so they leave every Shift press to it.
    const auto NotShift = [](const FInputDeviceState& Input) { return !Input.bShiftKeyDown; };
    if (UnitCellRotationGizmo)
        UnitCellRotationGizmo->PressFilter = NotShift;
    for (UEdgeOnAxisGizmo* Edge : {EdgeGizmoA.Get(), EdgeGizmoB.Get()})
        if (Edge)
            Edge->PressFilter = NotShift;
    if (BoxPartsClickGizmo)
        BoxPartsClickGizmo->PressFilter = NotShift;
    // The callbacks hold a weak pointer, so one that fires after the tool is gone does nothing
    // instead of reaching a dead object.
    TWeakObjectPtr<UModelGridEditorTool> WeakThis(this);
    if (UnitCellRotationGizmo)
    {
        // Gizmos start hidden, as nothing has placed them yet; PlaceSelectionGizmos shows them
        // once a fitting cell is selected.
        UnitCellRotationGizmo->bVisible = false;
        UnitCellRotationGizmo->OnAxisClicked.AddLambda([WeakThis](int32 Axis) {
            if (WeakThis.IsValid())
                WeakThis->RotateSelectedCell(Axis, 1);
        });
    }
    int32 GizmoIndex = 0;
    for (UEdgeOnAxisGizmo* Edge : {EdgeGizmoA.Get(), EdgeGizmoB.Get()})
    {
        if (!Edge)
            continue;
        Edge->bVisible = false;
        Edge->OnBeginDrag.AddLambda([WeakThis](UEdgeOnAxisGizmo*, double) {
            if (WeakThis.IsValid())
                WeakThis->OnEdgeGizmoBeginDrag();
        });
        // The index is captured by value, so the increment at the end of the loop doesn't alter
        // what an already bound callback passes on. OnEdgeGizmoValueChanged uses it to choose
        // between the Z size (0) and the Y size.
        Edge->OnUpdateDrag.AddLambda([WeakThis, GizmoIndex](UEdgeOnAxisGizmo*, double Value) {
            if (WeakThis.IsValid())
                WeakThis->OnEdgeGizmoValueChanged(GizmoIndex, Value);
        });
        Edge->OnEndDrag.AddLambda([WeakThis](UEdgeOnAxisGizmo*, double) {
            if (WeakThis.IsValid())
                WeakThis->OnEdgeGizmoEndDrag();
        });
        ++GizmoIndex;
    }
    if (BoxPartsClickGizmo)
    {
        BoxPartsClickGizmo->bVisible = false;
        BoxPartsClickGizmo->OnRegionClicked.AddLambda([WeakThis](UBoxRegionClickGizmo*, int32 NumFaces, const std::vector<FVector>& Normals) {
            if (WeakThis.IsValid())
                WeakThis->OnBoxPartClicked(NumFaces, Normals);
        });
        BoxPartsClickGizmo->InitializeDefaultPreviewMesh(TargetWorld.Get());
    }
}

void UModelGridEditorTool::ShutdownSelectionGizmos()
{
    UInteractiveGizmoManager* Gizmos = GetToolManager()->GetPairedGizmoManager();
    if (!Gizmos)
        return;
    // Gizmos go before their types are deregistered, and the pointers are cleared afterwards so
    // that the null checks elsewhere skip them.
    Gizmos->DestroyAllGizmosByOwner(this);
    Gizmos->DeregisterGizmoType(ZV::UnitCellRotationGizmoType);
    Gizmos->DeregisterGizmoType(ZV::EdgeOnAxisGizmoType);
    Gizmos->DeregisterGizmoType(ZV::BoxRegionClickGizmoType);
    UnitCellRotationGizmo = nullptr;
    EdgeGizmoA = EdgeGizmoB = nullptr;
    BoxPartsClickGizmo = nullptr;
}

// ---- Selection ----------------------------------------------------------------------------------

void UModelGridEditorTool::SelectCell(const FIntVector& Key)
{
    // The old state is saved before the flag is cleared, because the test below needs it to tell a
    // second click on the same cell from a new selection.
    const bool bWasSelected = bCellSelected;
    const FIntVector Previous = SelectedKey;
    bCellSelected = false;
    bool bInside = false;
    const ZV::ModelGridCell Cell = EditorState->WorkingGrid.GetCellInfo(ToZV(Key), bInside);
    // Clicking the selected cell again, an empty cell or a key outside the grid all end with
    // nothing selected. SelectedKey then keeps its old value, so it means something only while
    // bCellSelected is true.
    if (bInside && Cell.CellType != ZV::EModelGridCellType::Empty && !(bWasSelected && Previous == Key))
    {
        bCellSelected = true;
        SelectedKey = Key;
    }
    if (bCellSelected || bWasSelected)
        RefreshSelectionGizmos();
}

void UModelGridEditorTool::ClearSelection()
{
    // With nothing selected there is nothing to hide, so the refresh is skipped.
    if (!bCellSelected)
        return;
    bCellSelected = false;
    RefreshSelectionGizmos();
}

// Looks the cell up on each call, so undo or a stroke can't leave a stale copy behind. False
// doesn't always mean that nothing is selected: the selected cell may have been emptied while
// bCellSelected stays set, and if undo restores it the next refresh shows its gizmos again.
// OutCell may already be overwritten when this returns false.
bool UModelGridEditorTool::ReadSelectedCell(ZV::ModelGridCell& OutCell) const
{
    if (!bCellSelected)
        return false;
    bool bInside = false;
    OutCell = EditorState->WorkingGrid.GetCellInfo(ToZV(SelectedKey), bInside);
    return bInside && OutCell.CellType != ZV::EModelGridCellType::Empty;
}

void UModelGridEditorTool::WriteSelectedCell(const ZV::ModelGridCell& Cell)
{
    WriteCellAt(SelectedKey, Cell);
}

// Doesn't open a change itself. The callers begin one first, and for an edge drag
// OnEdgeGizmoBeginDrag has done so, so that the write lands in an undo step.
void UModelGridEditorTool::WriteCellAt(const FIntVector& Key, const ZV::ModelGridCell& Cell)
{
    // A shape edit concerns the one cell alone, not its mirror images; the next stroke sets the
    // symmetry again.
    EditorState->EditMachine.SetSymmetry(ZV::ModelGridSymmetryAxis(), ZV::ModelGridSymmetryAxis());
    EditorState->EditMachine.ApplyCellAtKey(ToZV(Key), Cell);
    AccumulateDirtyBounds();
}

// Hides everything first and then shows what the cell needs, so no path can leave a gizmo of the
// previous cell or type on screen. An unselected or emptied cell stops after the hiding.
void UModelGridEditorTool::RefreshSelectionGizmos()
{
    NestedCancelCount = 0;
    if (UnitCellRotationGizmo)
        UnitCellRotationGizmo->bVisible = false;
    if (EdgeGizmoA)
        EdgeGizmoA->bVisible = false;
    if (EdgeGizmoB)
        EdgeGizmoB->bVisible = false;
    if (BoxPartsClickGizmo)
        BoxPartsClickGizmo->bVisible = false;
    if (CellSettings_StandardRST)
        SetToolPropertySourceEnabled(CellSettings_StandardRST.Get(), false);
    // Until a shaped cell has been loaded the key matches no selection, which makes
    // OnRSTPropertiesModified ignore the settings.
    RSTEditedKey = FIntVector(NoKey, NoKey, NoKey);
    ZV::ModelGridCell Cell;
    if (!ReadSelectedCell(Cell))
        return;
    PlaceSelectionGizmos(Cell);
    if (IsShaped(Cell.CellType))
    {
        // The settings are filled before their key is set and the panel is enabled. The other way
        // round, values left from the previous cell could be taken for an edit of this one.
        ApplyCellShapeToRSTProperties(Cell);
        RSTEditedKey = SelectedKey;
        SetToolPropertySourceEnabled(CellSettings_StandardRST.Get(), true);
    }
}

void UModelGridEditorTool::PlaceSelectionGizmos(const ZV::ModelGridCell& Cell)
{
    const ZV::ModelGrid& Grid = EditorState->WorkingGrid;
    const FVector Dimensions = FromZV(Grid.CellDimensions);
    const FFrame3d& GridFrame = EditorState->GridFrame;
    // The frame sits at the cell's minimum corner, carried out of grid space, and keeps the grid's
    // rotation. Gizmo coordinates therefore run from 0 to the cell dimensions.
    const FFrame3d CellFrame(GridFrame.FromFramePoint(FromZV(Grid.GetCellBox(ToZV(SelectedKey)).Min)), GridFrame.Rotation);
    ZV::ModelGridCellTransform Shape;
    Grid.GetCellShapeTransform(ToZV(SelectedKey), Shape, false);
    if (IsShaped(Cell.CellType) && UnitCellRotationGizmo)
    {
        UnitCellRotationGizmo->bVisible = true;
        UnitCellRotationGizmo->CellFrame = CellFrame;
        UnitCellRotationGizmo->CellDimensions = Dimensions;
        UnitCellRotationGizmo->CellOrientation = ToTransformList(Shape);
    }
    const bool bSlab = Cell.CellType == ZV::EModelGridCellType::Slab;
    const bool bRamp = Cell.CellType == ZV::EModelGridCellType::Ramp;
    if ((bSlab || bRamp) && EdgeGizmoA)
    {
        // Gives where a corner of the unshaped cell lands after the shape transform, as an offset
        // from the cell frame's origin. The origin isn't included, so Place adds it once.
        const auto Corner = [&](const FVector& P) { return CellFrame.FromFrameVector(FromZV(Shape.TransformPoint(ToZV(P)))); };
        const FVector C0 = Corner(FVector(0, 0, 0));
        const FVector CX = Corner(FVector(Dimensions.X, 0, 0));
        const FVector CY = Corner(FVector(0, Dimensions.Y, 0));
        const FVector CZ = Corner(FVector(0, 0, Dimensions.Z));
        // Sets the drag axis from the transformed base corner towards another corner, as the Z
        // axis of the frame, hence AxisIndex 2. The edge to be grabbed is the cell's X edge,
        // expressed in that frame's X and Y.
        const auto Place = [&](UEdgeOnAxisGizmo& Gizmo, const FVector& Towards, double Max, int32 SizeNibble) {
            Gizmo.bVisible = true;
            Gizmo.AxisFrame = FFrame3d(CellFrame.Origin + C0, (Towards - C0).GetSafeNormal());
            Gizmo.AxisIndex = 2;
            const FVector Edge = Gizmo.AxisFrame.ToFrameVector(CX - C0);
            Gizmo.EdgeStart = FVector2D(0, 0);
            Gizmo.EdgeEnd = FVector2D(Edge.X, Edge.Y);
            Gizmo.MinValue = 0.0;
            Gizmo.MaxValue = Max;
            // The stored nibble is one less than the size in sixteenths. With Max 100 a nibble of
            // 7 gives 8/16 * 100 = 50, and 15 gives the full 100.
            Gizmo.CurrentValue = std::max(0.0, std::min(double(SizeNibble + 1) / 16.0 * Max, Max));
        };
        // Gizmo A drives the Z size in bits 12 to 15, for slabs and ramps; gizmo B drives the Y
        // size in bits 20 to 23 and appears for ramps alone.
        Place(*EdgeGizmoA, CZ, Dimensions.Z, int32(GetBits(Cell.CellData, 12, 4)));
        if (bRamp && EdgeGizmoB)
            Place(*EdgeGizmoB, CY, Dimensions.Y, int32(GetBits(Cell.CellData, 20, 4)));
    }
    // Box parts can be clicked on a filled cell only. The click turns it into a slab, ramp or
    // corner, and the refresh that follows swaps these regions for that shape's gizmos.
    if (Cell.CellType == ZV::EModelGridCellType::Filled && BoxPartsClickGizmo)
    {
        BoxPartsClickGizmo->bVisible = true;
        BoxPartsClickGizmo->SetBox(CellFrame, UE::Geometry::FAxisAlignedBox3d(FVector(0, 0, 0), Dimensions));
    }
}

// ---- Shape edits --------------------------------------------------------------------------------

void UModelGridEditorTool::RotateSelectedCell(int32 Axis, int32 Direction)
{
    // Asked for during a stroke, the turn is of the cell selected now, even when the stroke's first
    // sample has cleared the selection by the time it is made.
    const FIntVector Key = SelectedKey;
    const bool bSelected = bCellSelected;
    // The deferred call goes to RotateCellAt with the copied key and flag. Deferring this method
    // itself would read the selection again at that later time.
    if (DeferWhileStrokeHeld([this, Key, bSelected, Axis, Direction] { RotateCellAt(Key, bSelected, Axis, Direction); }))
        return;
    RotateCellAt(Key, bSelected, Axis, Direction);
}

void UModelGridEditorTool::RotateCellAt(const FIntVector& Key, bool bSelected, int32 Axis, int32 Direction)
{
    EditorState->EditMachine.BeginChange();
    bool bInside = false;
    ZV::ModelGridCell Cell = EditorState->WorkingGrid.GetCellInfo(ToZV(Key), bInside);
    // RotateOrientation changes the local copy and reports whether it could, so it must come last
    // in the test, after the cell is known to exist. If it fails nothing is written, but the
    // change opened above is still closed below.
    if (bSelected && bInside && Cell.CellType != ZV::EModelGridCellType::Empty &&
        ZV::ModelGridCell::RotateOrientation(Cell, Axis, Direction))
        WriteCellAt(Key, Cell);
    EmitGridChange();
    RefreshSelectionGizmos();
}

// The number of faces meeting at the clicked part picks the shape: one face gives a slab, two (an
// edge) a ramp, three (a corner) a corner piece. Only CellType and CellData are replaced, so the
// cell's other fields carry over.
void UModelGridEditorTool::OnBoxPartClicked(int32 NumFaces, const std::vector<FVector>& FaceNormals)
{
    ZV::ModelGridCell Cell;
    if (!ReadSelectedCell(Cell))
        return;
    // This check keeps the indexing of FaceNormals below within bounds. It runs before
    // BeginChange, so the emit here merely finishes a change that was already open.
    if (NumFaces < 1 || NumFaces > 3 || int32(FaceNormals.size()) < NumFaces)
    {
        EmitGridChange();
        RefreshSelectionGizmos();
        return;
    }
    EditorState->EditMachine.BeginChange();
    ZV::ModelGridAxisDirection Direction = ZV::ModelGridAxisDirection::PlusZ;
    ZV::ModelGridAxisRotation Rotation = ZV::ModelGridAxisRotation::Zero;
    if (NumFaces == 1)
    {
        ZV::FindCellDirectionForAxis(ToZV(FaceNormals[0]), Direction);
        Cell.CellType = ZV::EModelGridCellType::Slab;
        // Thickness nibble 7 makes the new slab 8/16, half the cell. One normal fixes a direction
        // but no turn about it, so the rotation stays Zero.
        Cell.CellData = ZV::ModelGridCellParams::WithOrientation(SetBits(ZV::MakeDefaultSlabCellParams(), 12, 4, 7), Direction, Rotation);
    }
    else if (NumFaces == 2)
    {
        ZV::FindCellOrientationForAxes(ToZV(FaceNormals[0]), ToZV(FaceNormals[1]), Direction, Rotation);
        Cell.CellType = ZV::EModelGridCellType::Ramp;
        Cell.CellData = ZV::ModelGridCellParams::WithOrientation(ZV::MakeDefaultShapedCellParams(), Direction, Rotation);
    }
    else
    {
        // The sum of three perpendicular unit normals points out through their shared corner; +X,
        // +Y and +Z give about (0.577, 0.577, 0.577) once normalized.
        const FVector Diagonal = (FaceNormals[0] + FaceNormals[1] + FaceNormals[2]).GetSafeNormal();
        ZV::FindCellOrientationForDiagonal(ToZV(Diagonal), Direction, Rotation);
        Cell.CellType = ZV::EModelGridCellType::Corner;
        Cell.CellData = ZV::ModelGridCellParams::WithOrientation(ZV::MakeDefaultShapedCellParams(), Direction, Rotation);
    }
    WriteSelectedCell(Cell);
    EmitGridChange();
    RefreshSelectionGizmos();
}

void UModelGridEditorTool::OnEdgeGizmoBeginDrag()
{
    // The change stays open for the whole drag, so its many value updates end up in one delta when
    // OnEdgeGizmoEndDrag emits it.
    EditorState->EditMachine.BeginChange();
}

void UModelGridEditorTool::OnEdgeGizmoEndDrag()
{
    EmitGridChange();
    UpdatePreviews();
    // Collision is rebuilt once here, after the previews are up to date, rather than on each value
    // of the drag.
    PreviewGeometry->UpdateCollisionAsync();
    UpdateDirtyChunks();
}

void UModelGridEditorTool::OnEdgeGizmoValueChanged(int32 GizmoIndex, double Value)
{
    ZV::ModelGridCell Cell;
    if (!ReadSelectedCell(Cell) || (Cell.CellType != ZV::EModelGridCellType::Slab && Cell.CellType != ZV::EModelGridCellType::Ramp))
        return;
    // Sizes are measured along the cell's own axes, so the extents depend on its direction and
    // rotation when the cell dimensions differ.
    const ZV::Vector3d Extents = ZV::ModelGridCell::GetLocalExtents(EditorState->WorkingGrid.CellDimensions, ZV::ModelGridCellParams::GetDirection(Cell.CellData),
                                                                    ZV::ModelGridCellParams::GetRotation(Cell.CellData));
    const double Size = GizmoIndex == 0 ? Extents.z : Extents.y;
    const double T = Size > 0.0 ? std::clamp(Value / Size, 0.0, 1.0) : 0.0;
    // Maps the dragged fraction to 1 to 16 sixteenths, so the smallest size is 1/16 and not zero.
    // For Size 100 and Value 50, T is 0.5 and 1 + 7.5 floors to 8, stored as nibble 7. Value 100
    // gives 16, stored as 15.
    const int32 Sixteenths = int32(std::floor(1.0 + 15.0 * T));
    Cell.CellData = SetBits(Cell.CellData, GizmoIndex == 0 ? 12 : 20, 4, uint64(std::min(Sixteenths - 1, 15)));
    WriteSelectedCell(Cell);
    // Reads the cell back so that the settings show what the grid now holds, not what was asked
    // for.
    ZV::ModelGridCell Written;
    if (ReadSelectedCell(Written))
    {
        ApplyCellShapeToRSTProperties(Written);
        CellSettings_StandardRST->SilentUpdateWatched();
    }
    bPreviewDirty = true;
}

void UModelGridEditorTool::ApplyCellShapeToRSTProperties(const ZV::ModelGridCell& Cell)
{
    if (!IsShaped(Cell.CellType))
        return;
    UModelGridStandardRSTCellProperties& Props = *CellSettings_StandardRST;
    const uint64 Word = Cell.CellData;
    Props.Direction_SelectedIndex = int32(GetBits(Word, 3, 3));
    Props.Rotation.SelectedIndex = int32(GetBits(Word, 6, 2));
    const int32 DimensionType = int32(GetBits(Word, 8, 2));
    // The size labels depend on the dimension type, so the lists are rebuilt before the size
    // indices are set, and only when the type differs.
    const bool bTypeChanged = Props.DimensionType_SelectedIndex != DimensionType;
    Props.DimensionType_SelectedIndex = DimensionType;
    if (bTypeChanged)
        UpdateRSTOptionLists();
    // The size fields are stored in the order Z, X, Y, from bit 12 up in steps of four, unlike the
    // translations, which run X, Y, Z from bit 24 in steps of eight. Each flip is the bit just
    // above its axis's five translation bits.
    Props.DimensionZ.SelectedIndex = int32(GetBits(Word, 12, 4));
    Props.DimensionX.SelectedIndex = int32(GetBits(Word, 16, 4));
    Props.DimensionY.SelectedIndex = int32(GetBits(Word, 20, 4));
    Props.TranslateX.SelectedIndex = int32(GetBits(Word, 24, 5));
    Props.TranslateY.SelectedIndex = int32(GetBits(Word, 32, 5));
    Props.TranslateZ.SelectedIndex = int32(GetBits(Word, 40, 5));
    Props.bFlipX = GetBits(Word, 29, 1) != 0;
    Props.bFlipY = GetBits(Word, 37, 1) != 0;
    Props.bFlipZ = GetBits(Word, 45, 1) != 0;
    // Values read from the cell are no edits: the watchers must not write them back.
    Props.SilentUpdateWatched();
}

void UModelGridEditorTool::MakeCellShapeFromRSTProperties(ZV::ModelGridCell& Cell) const
{
    if (!IsShaped(Cell.CellType))
        return;
    const UModelGridStandardRSTCellProperties& Props = *CellSettings_StandardRST;
    // Starts from the cell's present word, so bits that belong to none of these fields, such as 0
    // to 2, survive the edit. The positions must match those in ApplyCellShapeToRSTProperties, or
    // a shape would change merely by being loaded and saved.
    uint64 Word = Cell.CellData;
    // Three bits could hold up to 7, but the index is limited to 5, the last of six directions.
    Word = SetBits(Word, 3, 3, ClampedBits(Props.Direction_SelectedIndex, 5));
    Word = SetBits(Word, 6, 2, ClampedBits(Props.Rotation.SelectedIndex, 3));
    Word = SetBits(Word, 8, 2, ClampedBits(Props.DimensionType_SelectedIndex, 3));
    Word = SetBits(Word, 12, 4, ClampedBits(Props.DimensionZ.SelectedIndex, 15));
    Word = SetBits(Word, 16, 4, ClampedBits(Props.DimensionX.SelectedIndex, 15));
    Word = SetBits(Word, 20, 4, ClampedBits(Props.DimensionY.SelectedIndex, 15));
    Word = SetBits(Word, 24, 5, ClampedBits(Props.TranslateX.SelectedIndex, 31));
    Word = SetBits(Word, 32, 5, ClampedBits(Props.TranslateY.SelectedIndex, 31));
    Word = SetBits(Word, 40, 5, ClampedBits(Props.TranslateZ.SelectedIndex, 31));
    Word = SetBits(Word, 29, 1, Props.bFlipX ? 1 : 0);
    Word = SetBits(Word, 37, 1, Props.bFlipY ? 1 : 0);
    Word = SetBits(Word, 45, 1, Props.bFlipZ ? 1 : 0);
    Cell.CellData = Word;
}

void UModelGridEditorTool::OnRSTPropertiesModified()
{
    // Defers a call to this same method, so the checks below run against the selection and
    // settings as they are after the stroke.
    if (DeferWhileStrokeHeld([this] { OnRSTPropertiesModified(); }))
        return;
    ZV::ModelGridCell Cell;
    // The key comparison ensures that the settings were loaded from the cell about to be written,
    // and not from one selected earlier.
    if (!bCellSelected || RSTEditedKey != SelectedKey || !CellSettings_StandardRST->IsPropertySetEnabled() || !ReadSelectedCell(Cell))
        return;
    ZV::ModelGridCell NewCell = Cell;
    MakeCellShapeFromRSTProperties(NewCell);
    // Settings that pack to the same cell open no change and leave no undo step.
    if (NewCell == Cell)
        return;
    EditorState->EditMachine.BeginChange();
    WriteSelectedCell(NewCell);
    EmitGridChange();
    ZV::ModelGridCell Written;
    // Only the gizmos are placed again. RefreshSelectionGizmos would also disable and reload the
    // settings the user is in the middle of editing.
    if (ReadSelectedCell(Written))
        PlaceSelectionGizmos(Written);
}

#undef LOCTEXT_NAMESPACE
