#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/Frame3d.h"
#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneGrid/ModelGridCell.h"
#include "ZorvaneGrid/ModelGridEditor.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace ZV
{

class ModelGrid;
class ModelGridColorVariation;

// Mode codes of the edit machine. Below 200 the mode applies by edit type, 200..249 it paints
// cells, 250 and above it paints faces. Drag shapes (120, 121, 221) undo their previous drawing
// on every hit.
namespace ModelGridEditModes
{
inline constexpr int32_t None = 0;
inline constexpr int32_t ModelSingle = 100;
inline constexpr int32_t ModelBrush2D = 101;
inline constexpr int32_t ModelBrush3D = 102;
inline constexpr int32_t ModelConnected = 103;
inline constexpr int32_t ModelFloodFill2D = 104;
inline constexpr int32_t ModelConnectedExtrude = 120;
inline constexpr int32_t ModelRect2D = 121;
inline constexpr int32_t PaintSingle = 201;
inline constexpr int32_t PaintBrush2D = 202;
inline constexpr int32_t PaintBrush3D = 203;
inline constexpr int32_t PaintConnectedLayer = 204;
inline constexpr int32_t PaintFillVolume = 205;
inline constexpr int32_t PaintRect2D = 221;
inline constexpr int32_t PaintSingleFace = 251;
inline constexpr int32_t Passive = 501;
} // namespace ModelGridEditModes

// Values of the machine's integer settings.
namespace ModelGridEditSettings
{
inline constexpr int32_t EditAdd = 0;
inline constexpr int32_t EditReplace = 1;
inline constexpr int32_t EditErase = 2;
inline constexpr int32_t BrushRound = 0;
inline constexpr int32_t BrushSquare = 1;
inline constexpr int32_t FillAll = 0;
inline constexpr int32_t FillBorder = 1;
inline constexpr int32_t FillInterior = 2;
inline constexpr int32_t FillOperationAdd = 0;
inline constexpr int32_t FillOperationClone = 1;
} // namespace ModelGridEditSettings

// Face numbering of targets and face colours: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z.
inline constexpr uint8_t ModelGridNoFace = 255;
// The face of a normal from its dominant component (ties favour x, then y); a zero component counts as minus.
uint8_t GetModelGridFaceOfNormal(const Vector3d& normal);

struct ModelGridEditHit
{
    Vector3i Key;
    Vector3d Position;
    Vector3d Normal = Vector3d::UnitZ();
};

// Mirror plane of one axis: keys map to 2 * Origin - k - 1, or 2 * Origin - k with bOffset.
struct ModelGridSymmetryAxis
{
    bool bEnabled = false;
    int32_t Origin = 0;
    bool bOffset = false;
};

struct ModelGridEditTarget
{
    static constexpr Vector3i NoSourceKey{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                                          std::numeric_limits<int32_t>::max()};

    Vector3i Key;
    Vector3i SourceKey = NoSourceKey;  // the cell a clone copies
    uint8_t Face = ModelGridNoFace;
    bool bMirroredX = false;
    bool bMirroredY = false;

    bool HasSourceKey() const { return SourceKey != NoSourceKey; }
};

struct ModelGridChangedBounds
{
    bool bChanged = false;
    AxisBox3i Bounds;

    void Add(const AxisBox3i& box)
    {
        bChanged = true;
        Bounds.Contain(box);
    }
    void Reset() { *this = ModelGridChangedBounds(); }
};

// Turns pointer input on a grid into cell edits. Configure it, start a mode, feed it hits while
// the pointer moves and end the mode; everything between BeginChange and EndChange becomes one
// delta for undo. Game thread only.
class ModelGridEditMachine
{
public:
    static constexpr int NumTemplateCells = 100;

    // Called after every step that changed cells.
    std::function<void()> OnGridChanged = [] {};

    ModelGridEditMachine();
    virtual ~ModelGridEditMachine();
    ModelGridEditMachine(const ModelGridEditMachine&) = delete;
    ModelGridEditMachine& operator=(const ModelGridEditMachine&) = delete;

    // Binds the machine to a grid (not owned) with a new editor, and resets the template cells,
    // the hits and the changed bounds. Settings are kept. Until it is called nothing is edited.
    void Initialize(ModelGrid& grid);
    bool HasActiveChange() const;

    // --- Settings
    virtual void SetCellType(int32_t cellType);
    // The template of a type (0..99); shaped types 4..10 are turned to face `viewDirection` when
    // view alignment is on and a view frame is set. Other types give an Empty white cell.
    virtual ModelGridCell GetTemplateCell(int32_t cellType, const Vector3d& viewDirection) const;
    // Replaces the template of a type in 0..99; other types are ignored.
    virtual void SetTemplateCell(int32_t cellType, const ModelGridCell& cell);
    virtual void SetPaintMaterialIndexMode(int32_t value);
    virtual void SetPrimaryColor(uint8_t r, uint8_t g, uint8_t b);
    virtual void SetSecondaryColor(uint8_t r, uint8_t g, uint8_t b);
    virtual void SetPaintMaterialIndex(int32_t value);
    // The variation (not owned) must outlive its use by the machine.
    virtual void SetColorVariation(ModelGridColorVariation* variation);
    virtual void ClearColorVariation();
    virtual void SetUseSecondaryColor(bool bUse);
    virtual void SetBrush(double size, int32_t shape);
    virtual void SetEditType(int32_t editType);
    // The work plane is perpendicular to the strictly dominant axis of `normal` (z when none is).
    virtual void SetWorkPlaneNormal(const Vector3d& normal);
    virtual Vector3d GetWorkPlaneNormal() const;
    virtual void SetAlignOrientationToView(bool bAlign);
    virtual void SetFillOptions(int32_t fillMode, int32_t fillOperation, int32_t filledCellsOnly);
    virtual void SetSymmetry(const ModelGridSymmetryAxis& x, const ModelGridSymmetryAxis& y);
    virtual void SetViewFrame(const Frame3d& frame);
    virtual void ClearViewFrame();

    // --- Hits
    virtual void SetStartHit(const Vector3i& key, const Vector3d& position, const Vector3d& normal);
    // Collects the targets of the active mode for this hit, mirrors and applies them.
    virtual void UpdateHit(const Vector3i& key, const Vector3d& position, const Vector3d& normal);
    // UpdateHit at a key, with normal +Z and the centre of the current hit's cell as position.
    virtual void UpdateHitAtKey(const Vector3i& key);
    // Writes a cell at a key and its mirrored keys, whatever is there.
    virtual void ApplyCellAtKey(const Vector3i& key, const ModelGridCell& cell);

    // --- Modes: each returns false when a mode is already active.
    virtual bool BeginPassiveMode();
    virtual bool BeginModelSingle();
    virtual bool BeginModelBrush2D();
    virtual bool BeginModelBrush3D();
    virtual bool BeginModelConnected(bool bExtrude);
    virtual bool BeginModelRect2D();
    virtual bool BeginModelFloodFill2D();
    virtual bool BeginPaintSingle();
    virtual bool BeginPaintBrush2D();
    virtual bool BeginPaintBrush3D();
    virtual bool BeginPaintConnectedLayer();
    virtual bool BeginPaintFillVolume();
    virtual bool BeginPaintRect2D();
    virtual bool BeginPaintSingleFace();

    // Takes type, colour and shape word of the cell under the current hit as the settings; false
    // for a key outside the grid or an empty cell.
    virtual bool SampleCellAtCurrentHit();
    // Calls `visit` with the targets `modeCode` would collect at this hit, without symmetry and
    // without applying them; the machine's hits are restored afterwards.
    virtual void PreviewTargets(int32_t modeCode, const Vector3i& key, const Vector3d& position, const Vector3d& normal,
                                FunctionRef<void(const ModelGridEditTarget&)> visit);
    virtual bool IsModeActive() const;
    // False when no mode is active. The tracked change stays open.
    virtual bool EndMode();
    virtual bool IsDragShapeMode() const;

    // --- Changes
    virtual void BeginChange();
    // The delta of everything changed since BeginChange; null when nothing changed.
    virtual std::unique_ptr<ModelGridDelta> EndChange();
    // Applies a delta forwards or backwards (undo, redo) and reports its bounds as changed.
    virtual void ApplyDelta(const ModelGridDelta& delta, bool bRevert);
    // The keys changed since the last take; with `bReset` the record is cleared.
    virtual void TakeChangedBounds(ModelGridChangedBounds& outBounds, bool bReset);
    virtual bool BeginMode(int32_t modeCode);

    int32_t GetActiveMode() const { return ActiveMode; }
    int32_t GetCellType() const { return CellType; }
    ModelGridColor GetPrimaryColor() const { return PrimaryColor; }
    const ModelGridChangedBounds& GetModeChangedBounds() const { return ModeChangedBounds; }

protected:
    // --- Collectors: append the targets of one hit to Targets.
    virtual void CollectSingle();
    virtual void CollectBrush2D();
    virtual void CollectBrush3D();
    virtual void CollectConnected(bool bExtrude);
    virtual void CollectFloodFill2D();
    virtual void CollectFillVolume();
    virtual void CollectRect();
    virtual void CollectSingleFace();

    // --- Appliers: write Targets through the editor, then empty it.
    virtual void ApplyTargets();
    virtual void AddCells();
    virtual void ReplaceCells();
    virtual void EraseCells();
    virtual void PaintCells();
    virtual void PaintFaces();

    // Copies the connected footprint along the work-plane axis toward the current hit.
    void ExtrudeFootprint(const std::vector<ModelGridEditTarget>& footprint, const Vector3i& reference);
    // Runs the collector of a mode code; false for codes that collect nothing.
    bool CollectTargetsForMode(int32_t modeCode, bool bPreview);
    // Adds the mirrored copies of every target, then sorts by key and drops repeated keys.
    void MirrorTargets();
    // Writes through the editor and records the key in both changed-bounds records.
    bool WriteCell(const Vector3i& key, const ModelGridCell& cell);
    void FinishApplying(bool bChanged);
    ModelGridColor GetPaintColor(const Vector3i& key);
    void ApplyVariedColor(ModelGridCell& cell, const Vector3i& key);
    // The stored template of a type, or the Empty white cell for a type outside 0..99.
    ModelGridCell GetRawTemplateCell(int32_t cellType) const;
    uint64_t OrientToView(EModelGridCellType type, uint64_t cellData, const Vector3d& viewDirection) const;
    bool IsSymmetryEnabled() const { return SymmetryX.bEnabled || SymmetryY.bEnabled; }

    ModelGrid* Grid = nullptr;
    std::unique_ptr<ModelGridEditor> Editor;
    int32_t ActiveMode = ModelGridEditModes::None;
    int32_t CellType = int32_t(EModelGridCellType::Filled);
    int32_t PaintMaterialIndexMode = 0;
    bool bAlignOrientationToView = false;
    // Only R, G and B are settings; the fourth byte written with them is always 255.
    ModelGridColor PrimaryColor{127, 127, 127, 255};
    ModelGridColor SecondaryColor{255, 255, 255, 255};
    bool bUseSecondaryColor = false;
    int32_t PaintMaterialIndex = 0;
    ModelGridColorVariation* ColorVariation = nullptr;
    double BrushSize = 0.0;
    int32_t BrushShape = ModelGridEditSettings::BrushRound;
    Vector3i WorkPlaneAxisVector{0, 0, 1};
    int32_t WorkPlaneAxis = 2;
    bool bHasViewFrame = false;
    Frame3d ViewFrame;
    int32_t EditType = ModelGridEditSettings::EditAdd;
    int32_t FillMode = ModelGridEditSettings::FillAll;
    int32_t FillOperation = ModelGridEditSettings::FillOperationAdd;
    int32_t FillFilledCellsOnly = 0;
    ModelGridSymmetryAxis SymmetryX;
    ModelGridSymmetryAxis SymmetryY;
    ModelGridEditHit StartHit;
    ModelGridEditHit CurrentHit;
    std::vector<ModelGridEditTarget> Targets;
    ModelGridChangedBounds ModeChangedBounds;
    ModelGridChangedBounds PendingChangedBounds;
    std::vector<ModelGridCell> TemplateCells;
};

} // namespace ZV
