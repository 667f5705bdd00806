/*
 * Runs interactive grid editing: a mode is begun, hits are fed in, and each hit is turned into
 * target cells, which are mirrored and then written through the editor. UpdateHit is the centre of
 * this and reads the active mode along with the stored settings. Initialize has to come first;
 * until then hits are merely stored. Changed cells gather in two bounds, one for the mode and one
 * handed out on request. BeginChange and EndChange bracket the edits that should form one delta,
 * which ApplyDelta can later apply or revert.
 */
#include "ZorvaneGrid/ModelGridEditMachine.h"

#include "ZorvaneGrid/ModelGrid.h"

#include <cmath>

namespace ZV
{

// Picks the axis with the largest component. Ties favour x, then y, so (1, 1, 0) gives face 0. A
// component of zero counts as negative, which makes the zero vector face 1.
uint8_t GetModelGridFaceOfNormal(const Vector3d& normal)
{
    const double ax = std::abs(normal.x);
    const double ay = std::abs(normal.y);
    const double az = std::abs(normal.z);
    if (ax >= ay && ax >= az)
        return normal.x > 0.0 ? 0 : 1;
    if (ay >= az)
        return normal.y > 0.0 ? 2 : 3;
    return normal.z > 0.0 ? 4 : 5;
}

ModelGridEditMachine::ModelGridEditMachine() = default;

ModelGridEditMachine::~ModelGridEditMachine() = default;

// Keeps a pointer to the grid, so the grid has to outlive its use here. Calling this again drops
// the old editor, templates, bounds and current hit.
void ModelGridEditMachine::Initialize(ModelGrid& grid)
{
    Grid = &grid;
    Editor = std::make_unique<ModelGridEditor>(grid);
    TemplateCells.assign(NumTemplateCells, ModelGridCell());
    for (int type = 0; type < NumTemplateCells; ++type)
    {
        const EModelGridCellType cellType = EModelGridCellType(type);
        TemplateCells[type].CellType = cellType;
        // Templates are indexed by cell type number. MakeDefault replaces the whole entry,
        // including the type set just above.
        if (HasCellShape(cellType))
            TemplateCells[type] = ModelGridCell::MakeDefault(cellType);
    }
    ModeChangedBounds.Reset();
    PendingChangedBounds.Reset();
    CurrentHit = ModelGridEditHit();
}

bool ModelGridEditMachine::HasActiveChange() const
{
    return Editor && Editor->HasTrackedChange();
}

// --- Settings

void ModelGridEditMachine::SetCellType(int32_t cellType) { CellType = cellType; }

// Orients a copy, so asking for a preview from another view leaves the stored template as it was.
// A type out of range gives the erase cell.
ModelGridCell ModelGridEditMachine::GetTemplateCell(int32_t cellType, const Vector3d& viewDirection) const
{
    ModelGridCell cell = GetRawTemplateCell(cellType);
    if (cellType < 0 || cellType >= int32_t(TemplateCells.size()))
        return cell;
    cell.CellData = OrientToView(cell.CellType, cell.CellData, viewDirection);
    return cell;
}

ModelGridCell ModelGridEditMachine::GetRawTemplateCell(int32_t cellType) const
{
    if (cellType < 0 || cellType >= int32_t(TemplateCells.size()))
        return ModelGridEditor::MakeEraseCell();
    return TemplateCells[cellType];
}

// A type out of range is silently ignored.
void ModelGridEditMachine::SetTemplateCell(int32_t cellType, const ModelGridCell& cell)
{
    if (cellType >= 0 && cellType < int32_t(TemplateCells.size()))
        TemplateCells[cellType] = cell;
}

void ModelGridEditMachine::SetPaintMaterialIndexMode(int32_t value) { PaintMaterialIndexMode = value; }

void ModelGridEditMachine::SetPrimaryColor(uint8_t r, uint8_t g, uint8_t b) { PrimaryColor = {r, g, b, 255}; }

void ModelGridEditMachine::SetSecondaryColor(uint8_t r, uint8_t g, uint8_t b) { SecondaryColor = {r, g, b, 255}; }

void ModelGridEditMachine::SetPaintMaterialIndex(int32_t value) { PaintMaterialIndex = value; }

// The variation is not owned: it has to stay alive until it is replaced or ClearColorVariation is
// called.
void ModelGridEditMachine::SetColorVariation(ModelGridColorVariation* variation) { ColorVariation = variation; }

void ModelGridEditMachine::ClearColorVariation() { ColorVariation = nullptr; }

void ModelGridEditMachine::SetUseSecondaryColor(bool bUse) { bUseSecondaryColor = bUse; }

void ModelGridEditMachine::SetBrush(double size, int32_t shape)
{
    BrushSize = size;
    BrushShape = shape;
}

void ModelGridEditMachine::SetEditType(int32_t editType) { EditType = editType; }

void ModelGridEditMachine::SetWorkPlaneNormal(const Vector3d& normal)
{
    const double ax = std::abs(normal.x);
    const double ay = std::abs(normal.y);
    const double az = std::abs(normal.z);
    // x or y wins only when strictly larger than both others; any tie for the largest goes to z.
    WorkPlaneAxis = (ax > ay && ax > az) ? 0 : (ay > ax && ay > az) ? 1 : 2;
    WorkPlaneAxisVector = Vector3i();
    // A zero component counts as positive, so the axis vector always has length one.
    WorkPlaneAxisVector[WorkPlaneAxis] = normal[WorkPlaneAxis] >= 0.0 ? 1 : -1;
}

Vector3d ModelGridEditMachine::GetWorkPlaneNormal() const { return Vector3d(WorkPlaneAxisVector); }

void ModelGridEditMachine::SetAlignOrientationToView(bool bAlign) { bAlignOrientationToView = bAlign; }

void ModelGridEditMachine::SetFillOptions(int32_t fillMode, int32_t fillOperation, int32_t filledCellsOnly)
{
    FillMode = fillMode;
    FillOperation = fillOperation;
    FillFilledCellsOnly = filledCellsOnly;
}

void ModelGridEditMachine::SetSymmetry(const ModelGridSymmetryAxis& x, const ModelGridSymmetryAxis& y)
{
    SymmetryX = x;
    SymmetryY = y;
}

void ModelGridEditMachine::SetViewFrame(const Frame3d& frame)
{
    ViewFrame = frame;
    bHasViewFrame = true;
}

// Only drops the flag; the old frame stays stored but OrientToView no longer reads it.
void ModelGridEditMachine::ClearViewFrame() { bHasViewFrame = false; }

// --- Hits

void ModelGridEditMachine::SetStartHit(const Vector3i& key, const Vector3d& position, const Vector3d& normal)
{
    StartHit = {key, position, normal};
}

// Stores the hit, collects the targets of the active mode, mirrors them and applies them. Modes
// without a collector, such as passive mode, stop after storing the hit.
void ModelGridEditMachine::UpdateHit(const Vector3i& key, const Vector3d& position, const Vector3d& normal)
{
    CurrentHit = {key, position, normal};
    if (Grid == nullptr)
        return;
    // Drag shapes are rebuilt from scratch on every hit, so the previous shape is undone first.
    // Otherwise a rectangle dragged smaller would leave its outer cells behind. This works only
    // between BeginChange and EndChange.
    if (IsDragShapeMode() && Editor->HasTrackedChange())
    {
        const AxisBox3i undone = Editor->RevertTrackedChange();
        if (!undone.IsEmpty())
        {
            // The undone cells are reported as well, since the new shape may not cover them.
            PendingChangedBounds.Add(undone);
            if (OnGridChanged)
                OnGridChanged();
        }
    }
    Targets.clear();
    if (!CollectTargetsForMode(ActiveMode, false))
        return;
    MirrorTargets();
    ApplyTargets();
}

void ModelGridEditMachine::UpdateHitAtKey(const Vector3i& key)
{
    Vector3d centre;
    if (Grid != nullptr)
    {
        const AxisBox3d box = Grid->GetCellBox(CurrentHit.Key);
        centre = (box.Min + box.Max) * 0.5;
    }
    UpdateHit(key, centre, Vector3d::UnitZ());
}

// --- Modes

bool ModelGridEditMachine::BeginPassiveMode() { return BeginMode(ModelGridEditModes::Passive); }
bool ModelGridEditMachine::BeginModelSingle() { return BeginMode(ModelGridEditModes::ModelSingle); }
bool ModelGridEditMachine::BeginModelBrush2D() { return BeginMode(ModelGridEditModes::ModelBrush2D); }
bool ModelGridEditMachine::BeginModelBrush3D() { return BeginMode(ModelGridEditModes::ModelBrush3D); }
// The extruding variant is a drag shape, undone and rebuilt on each hit, while the results of the
// plain one add up.
bool ModelGridEditMachine::BeginModelConnected(bool bExtrude)
{
    return BeginMode(bExtrude ? ModelGridEditModes::ModelConnectedExtrude : ModelGridEditModes::ModelConnected);
}
bool ModelGridEditMachine::BeginModelRect2D() { return BeginMode(ModelGridEditModes::ModelRect2D); }
bool ModelGridEditMachine::BeginModelFloodFill2D() { return BeginMode(ModelGridEditModes::ModelFloodFill2D); }
bool ModelGridEditMachine::BeginPaintSingle() { return BeginMode(ModelGridEditModes::PaintSingle); }
bool ModelGridEditMachine::BeginPaintBrush2D() { return BeginMode(ModelGridEditModes::PaintBrush2D); }
bool ModelGridEditMachine::BeginPaintBrush3D() { return BeginMode(ModelGridEditModes::PaintBrush3D); }
bool ModelGridEditMachine::BeginPaintConnectedLayer() { return BeginMode(ModelGridEditModes::PaintConnectedLayer); }
bool ModelGridEditMachine::BeginPaintFillVolume() { return BeginMode(ModelGridEditModes::PaintFillVolume); }
bool ModelGridEditMachine::BeginPaintRect2D() { return BeginMode(ModelGridEditModes::PaintRect2D); }
bool ModelGridEditMachine::BeginPaintSingleFace() { return BeginMode(ModelGridEditModes::PaintSingleFace); }

// Takes over type, color and shape data of the cell under the current hit for later edits. An
// empty cell or a key outside the grid returns false and changes no setting.
bool ModelGridEditMachine::SampleCellAtCurrentHit()
{
    if (Grid == nullptr)
        return false;
    bool bInside = false;
    const ModelGridCell cell = Grid->GetCellInfo(CurrentHit.Key, bInside);
    if (!bInside || cell.CellType == EModelGridCellType::Empty)
        return false;
    CellType = int32_t(cell.CellType);
    // Alpha is forced to 255 because the cell's own alpha may hold a material index.
    PrimaryColor = {cell.Color.R, cell.Color.G, cell.Color.B, 255};
    if (CellType >= 0 && CellType < int32_t(TemplateCells.size()))
        TemplateCells[CellType].CellData = cell.CellData;
    return true;
}

// Collects targets as if the given hit were both start and current hit, writes nothing, and
// restores the real hits afterwards. Mirrored copies are not included, and drag and single-face
// modes yield no targets. The callback runs while Targets is being walked, so it must not call
// anything that changes that list.
void ModelGridEditMachine::PreviewTargets(int32_t modeCode, const Vector3i& key, const Vector3d& position,
                                          const Vector3d& normal, FunctionRef<void(const ModelGridEditTarget&)> visit)
{
    if (Grid == nullptr)
        return;
    const ModelGridEditHit savedStart = StartHit;
    const ModelGridEditHit savedCurrent = CurrentHit;
    StartHit = CurrentHit = {key, position, normal};
    Targets.clear();
    CollectTargetsForMode(modeCode, true);
    for (const ModelGridEditTarget& target : Targets)
        visit(target);
    Targets.clear();
    StartHit = savedStart;
    CurrentHit = savedCurrent;
}

bool ModelGridEditMachine::IsModeActive() const { return ActiveMode != ModelGridEditModes::None; }

// Leaves the tracked change and the bounds alone, so both can still be fetched after the mode has
// ended.
bool ModelGridEditMachine::EndMode()
{
    if (!IsModeActive())
        return false;
    ActiveMode = ModelGridEditModes::None;
    return true;
}

bool ModelGridEditMachine::IsDragShapeMode() const
{
    return ActiveMode == ModelGridEditModes::ModelConnectedExtrude || ActiveMode == ModelGridEditModes::ModelRect2D ||
           ActiveMode == ModelGridEditModes::PaintRect2D;
}

// Modes do not nest: this fails until EndMode has been called. Both bounds are reset, so pending
// changes should be taken before the next mode begins.
bool ModelGridEditMachine::BeginMode(int32_t modeCode)
{
    if (IsModeActive())
        return false;
    ActiveMode = modeCode;
    Targets.clear();
    ModeChangedBounds.Reset();
    PendingChangedBounds.Reset();
    return true;
}

// Returns true when a collector ran, even if it found no targets. Model and paint modes of the
// same shape share one collector and differ only in what ApplyTargets does afterwards.
bool ModelGridEditMachine::CollectTargetsForMode(int32_t modeCode, bool bPreview)
{
    using namespace ModelGridEditModes;
    switch (modeCode)
    {
    case ModelSingle:
    case PaintSingle:
        CollectSingle();
        return true;
    case ModelBrush2D:
    case PaintBrush2D:
        CollectBrush2D();
        return true;
    case ModelBrush3D:
    case PaintBrush3D:
        CollectBrush3D();
        return true;
    case ModelConnected:
    case PaintConnectedLayer:
        CollectConnected(false);
        return true;
    case ModelFloodFill2D:
        CollectFloodFill2D();
        return true;
    case PaintFillVolume:
        CollectFillVolume();
        return true;
    default:
        break;
    }
    // The modes below depend on a drag or on a face and are not previewed.
    if (bPreview)
        return false;
    switch (modeCode)
    {
    case ModelConnectedExtrude:
        CollectConnected(true);
        return true;
    case ModelRect2D:
    case PaintRect2D:
        CollectRect();
        return true;
    case PaintSingleFace:
        CollectSingleFace();
        return true;
    default:
        return false;
    }
}

// --- Changes

void ModelGridEditMachine::BeginChange()
{
    if (Editor)
        Editor->BeginTrackedChange();
}

// Hands ownership of the delta to the caller; the result is null before Initialize.
std::unique_ptr<ModelGridDelta> ModelGridEditMachine::EndChange()
{
    return Editor ? Editor->EndTrackedChange() : nullptr;
}

void ModelGridEditMachine::ApplyDelta(const ModelGridDelta& delta, bool bRevert)
{
    if (!Editor)
        return;
    Editor->ApplyDelta(delta, bRevert);
    // A delta without keys changed nothing, so it raises no notification.
    if (delta.KeyBounds.IsEmpty())
        return;
    ModeChangedBounds.Add(delta.KeyBounds);
    PendingChangedBounds.Add(delta.KeyBounds);
    if (OnGridChanged)
        OnGridChanged();
}

// Without bReset the bounds keep growing, and the next call returns them again together with newer
// changes.
void ModelGridEditMachine::TakeChangedBounds(ModelGridChangedBounds& outBounds, bool bReset)
{
    outBounds = PendingChangedBounds;
    if (bReset)
        PendingChangedBounds.Reset();
}

} // namespace ZV
