// The create-grid tool's life: set-up (settings, an existing grid to take the cell size from, the
// preview, the plane gizmo), the rebuild of the initial cells, the preview mesh, the drawn grid
// frame, the automatic placement in front of the camera, and the grid actor made on accept.

#include "Tools/ModelGridCreate/CreateModelGridTool.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "Engine/World.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridActor.h"
#include "GridActor/ZVModelGridComponent.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "Mechanics/ConstructionPlaneMechanic.h"
#include "Mechanics/DragAlignmentMechanic.h"
#include "PreviewMesh.h"
#include "SceneView/ZVAutoPlacement.h"
#include "ToolDataVisualizer.h"
#include "ToolSetupUtil.h"
#include "UObject/Reflection.h"
#include "ZVModelGridToDynamicMesh.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridCell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Builds an in-memory grid of filled cells from the settings, previews it as a mesh, and on accept
// copies it into a newly spawned actor. Changes to the watched settings lead to RebuildGrid or,
// for size alone, to UpdateGridPreview, which turns Grid into the preview mesh. GridFrame is the
// shared placement: automatic placement and the plane gizmo write it, while the preview, the drawn
// axes and the final actor take their transform from it. Setup has to run first, because it
// creates Grid and Settings, and Render has to supply a scene view before OnTick can place
// anything.
#define LOCTEXT_NAMESPACE "UCreateModelGridTool"

IMPLEMENT_ENUM(ECreateModelGridInitialGrid, "ZorvaneUEToolCore", SingleCell, NoCells, Plane, Box)
IMPLEMENT_ENUM(ECreateModelGridOrigin, "ZorvaneUEToolCore", Center, BaseZ, Zero)

BEGIN_OBJECT_CLASS(UCreateModelGridSettings, "ZorvaneUEToolCore")
    OBJECT_PROPERTY(GridType, CPF_Edit)
    OBJECT_PROPERTY(NumCellsX, CPF_Edit)
    OBJECT_PROPERTY(NumCellsY, CPF_Edit)
    OBJECT_PROPERTY(NumCellsZ, CPF_Edit)
    OBJECT_PROPERTY(Origin, CPF_Edit)
    OBJECT_PROPERTY(bNonUniform, CPF_Edit)
    OBJECT_PROPERTY(Dimension, CPF_Edit)
    OBJECT_PROPERTY(DimensionX, CPF_Edit)
    OBJECT_PROPERTY(DimensionY, CPF_Edit)
    OBJECT_PROPERTY(DimensionZ, CPF_Edit)
    OBJECT_PROPERTY(bAutoPosition, CPF_Edit)
    OBJECT_PROPERTY(bPlacementIsLocked)
    OBJECT_PROPERTY(Name, CPF_Edit)
    OBJECT_PROPERTY(bCreateAsset, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UCreateModelGridTool, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(ExistingActor)
    OBJECT_PROPERTY(ActiveMaterial)
    OBJECT_PROPERTY(PreviewMesh)
    OBJECT_PROPERTY(PlaneMechanic)
    OBJECT_PROPERTY(DragAlignmentMechanic)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UCreateModelGridToolBuilder, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FFrame3d;

namespace
{
// Cell sides that differ by less than this count as equal when an existing grid is read, so
// rounding noise does not switch the settings to non-uniform.
constexpr double NonUniformTolerance = 1e-8;
const char* GridEditMaterialPath = "/ZorvaneUEToolbox/Materials/M_GridEditMaterial";

ZV::Vector3d ToZV(const FVector& V) { return ZV::Vector3d(V.X, V.Y, V.Z); }
FVector FromZV(const ZV::Vector3d& V) { return FVector(V.x, V.y, V.z); }
} // namespace

// The cell size the grid really uses: with bNonUniform off, Dimension serves all three axes and
// DimensionX, DimensionY and DimensionZ are ignored. For example, Dimension 50 gives (50, 50, 50)
// whatever the per-axis values hold.
FVector UCreateModelGridSettings::GetEffectiveCellSize() const
{
    return bNonUniform ? FVector(DimensionX, DimensionY, DimensionZ) : FVector(Dimension, Dimension, Dimension);
}

// ---- Builder -----------------------------------------------------------------------------------------

bool UCreateModelGridToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    // The tool makes a new grid, so it needs no selection; a selected grid is only an optional
    // source for cell size and placement.
    return true;
}

UCreateModelGridTool* UCreateModelGridToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UCreateModelGridTool>(SceneState.ToolManager);
}

UInteractiveTool* UCreateModelGridToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    UCreateModelGridTool* Tool = CreateNewTool(SceneState);
    if (!Tool)
    {
        return nullptr;
    }
    Tool->TargetWorld = SceneState.World;
    // Only a selection of exactly one actor can supply an existing grid. If that actor is of
    // another class the cast gives null, and ReadExistingGrid then returns false and leaves the
    // settings as restored.
    if (SceneState.SelectedActors.size() == 1)
    {
        Tool->ExistingActor = Cast<AZVModelGridActor>(SceneState.SelectedActors[0]);
    }
    return Tool;
}

// ---- Set-up and shut-down ----------------------------------------------------------------------------

UCreateModelGridTool::UCreateModelGridTool()
{
    SetToolDisplayName(LOCTEXT("ToolName", "Create ModelGrid"));
}

UCreateModelGridTool::~UCreateModelGridTool() = default;

// Order matters here: the grid and settings come first, then the preview mesh and its material,
// then the first rebuild that fills them, and last the gizmo, which starts from the GridFrame
// settled by then.
void UCreateModelGridTool::Setup()
{
    Grid = std::make_unique<ZV::ModelGrid>();
    GridFrame = FFrame3d();

    Settings = NewObject<UCreateModelGridSettings>(this);
    Settings->RestoreProperties(this);
    AddToolPropertySource(Settings.Get());
    // Runs after RestoreProperties so that the existing grid's cell size wins over the saved one,
    // and before the preview and the gizmo are created, since both take their starting placement
    // from GridFrame.
    const bool bReadExisting = ReadExistingGrid();

    // Cell size does not affect which keys are filled, so these changes only refresh the
    // dimensions and the mesh and leave the cells alone.
    for (const double* Field : {&Settings->Dimension, &Settings->DimensionX, &Settings->DimensionY, &Settings->DimensionZ})
    {
        Settings->WatchProperty<double>(*Field, [this](double) { UpdateGridPreview(); });
    }
    Settings->WatchProperty<bool>(Settings->bNonUniform, [this](bool) { UpdateGridPreview(); });
    // Grid type, origin and the cell counts decide which keys are filled, so a change to them has
    // to lay the cells out again.
    Settings->WatchProperty<ECreateModelGridInitialGrid>(Settings->GridType, [this](ECreateModelGridInitialGrid) { RebuildGrid(); });
    Settings->WatchProperty<ECreateModelGridOrigin>(Settings->Origin, [this](ECreateModelGridOrigin) { RebuildGrid(); });
    for (const int32* Field : {&Settings->NumCellsX, &Settings->NumCellsY, &Settings->NumCellsZ})
    {
        Settings->WatchProperty<int32>(*Field, [this](int32) { RebuildGrid(); });
    }

    PreviewMesh = NewObject<UPreviewMesh>(this);
    PreviewMesh->CreateInWorld(TargetWorld.Get(), GridFrame.ToFTransform());
    ToolSetupUtil::ApplyRenderingConfigurationToPreview(PreviewMesh.Get());
    PreviewMesh->EnableWireframe(false);
    // If the material cannot be loaded, ActiveMaterial stays null, the mesh keeps the materials it
    // already has, and UpdateGridPreview skips the parameter update.
    if (UMaterialInterface* Material = LoadObject<UMaterialInterface>(nullptr, GridEditMaterialPath))
    {
        ActiveMaterial = UMaterialInstanceDynamic::Create(Material, this);
    }
    MaterialSet.clear();
    if (ActiveMaterial)
    {
        MaterialSet.push_back(ActiveMaterial.Get());
        PreviewMesh->SetMaterials(MaterialSet);
    }
    // Must follow the creation of the preview mesh and the material: UpdateGridPreview skips
    // whichever is null, so an earlier call would leave the preview empty or the material without
    // its cell size.
    RebuildGrid();
    PreviewMesh->SetVisible(true);

    PlaneMechanic = NewObject<UConstructionPlaneMechanic>(this);
    PlaneMechanic->Setup(this);
    PlaneMechanic->CanUpdatePlaneFunc = [] { return true; };
    PlaneMechanic->OnPlaneChanged.AddLambda([this] { OnPlaneChanged(); });
    PlaneMechanic->Initialize(TargetWorld.Get(), GridFrame);
    if (UCombinedTransformGizmo* Gizmo = PlaneMechanic->PlaneTransformGizmo.Get())
    {
        // A grid's cell size comes from the settings, not from the gizmo, so stretching along
        // single axes is turned off.
        Gizmo->SetIsNonUniformScaleAllowedFunction([] { return false; });
        Gizmo->SetVisibility(true);
    }
    // Aligned to what the scene draws, less the grid's own preview.
    DragAlignmentMechanic = NewObject<UDragAlignmentMechanic>(this);
    DragAlignmentMechanic->Setup(this);
    // The callback is handed to the gizmo, so it holds the tool weakly; if the tool is gone, or
    // has dropped its preview, the ignore list comes back empty.
    TWeakObjectPtr<UCreateModelGridTool> WeakThis(this);
    DragAlignmentMechanic->AddToGizmo(PlaneMechanic->PlaneTransformGizmo.Get(), [WeakThis] {
        ToolSceneQueriesUtil::FVisibleObjectQueryIgnore Ignore;
        if (WeakThis.IsValid() && WeakThis->PreviewMesh && WeakThis->PreviewMesh->GetActor())
            Ignore.Actors.push_back(WeakThis->PreviewMesh->GetActor());
        return Ignore;
    });
    // A grid read from an existing actor already has its frame, and automatic placement would
    // overwrite it.
    bPlacementPending = !bReadExisting;
}

// Takes cell size and frame from the selected grid actor, but none of its cells: GridType becomes
// NoCells, so the new grid starts empty in the same lattice. Returns false, with settings and
// GridFrame untouched, when the actor, its component or its grid object is missing.
bool UCreateModelGridTool::ReadExistingGrid()
{
    AZVModelGridActor* Actor = ExistingActor.Get();
    UZVModelGridComponent* Component = Actor ? Actor->GetGridComponent() : nullptr;
    UZVModelGrid* GridObject = Component ? Component->GetGrid() : nullptr;
    if (!GridObject)
    {
        return false;
    }
    FVector Cell(0, 0, 0);
    GridObject->ProcessGrid([&Cell](const ZV::ModelGrid& Existing) { Cell = FromZV(Existing.CellDimensions); });
    Settings->DimensionX = Cell.X;
    Settings->DimensionY = Cell.Y;
    Settings->DimensionZ = Cell.Z;
    // Comparing X with Y and Y with Z is enough, as X and Z can then differ by less than twice the
    // tolerance.
    Settings->bNonUniform = std::abs(Cell.X - Cell.Y) >= NonUniformTolerance || std::abs(Cell.Y - Cell.Z) >= NonUniformTolerance;
    // Dimension is filled in even for non-uniform cells, so that switching bNonUniform off gives a
    // sensible size: cells of 50, 50, 100 yield about 66.7, while uniform cells of 50 yield 50.
    Settings->Dimension = Settings->bNonUniform ? (Cell.X + Cell.Y + Cell.Z) / 3.0 : Cell.X;
    Settings->GridType = ECreateModelGridInitialGrid::NoCells;
    // A frame holds only origin and rotation, so a scale on the actor is not carried over.
    GridFrame = Actor->GetRootComponent() ? FFrame3d(Actor->GetActorTransform()) : FFrame3d();
    return true;
}

// Settings are saved however the tool ends, but only Accept creates an actor. Emitting comes last
// and can do so because it reads Grid, GridFrame and Settings, none of which are released here.
void UCreateModelGridTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (Settings)
    {
        Settings->SaveProperties(this);
    }
    // Goes before the plane mechanic because it was attached to that mechanic's gizmo.
    if (DragAlignmentMechanic)
    {
        DragAlignmentMechanic->Shutdown();
        DragAlignmentMechanic = nullptr;
    }
    if (PlaneMechanic)
    {
        PlaneMechanic->Shutdown();
        PlaneMechanic = nullptr;
    }
    if (PreviewMesh)
    {
        PreviewMesh->Disconnect();
        PreviewMesh = nullptr;
    }
    if (ShutdownType == EToolShutdownType::Accept && Grid)
    {
        EmitNewGrid(*Grid);
    }
}

// ---- Grid and preview --------------------------------------------------------------------------------

void UCreateModelGridTool::RebuildGrid()
{
    // The cells are laid out in a local grid and then copied over Grid, so nothing of the former
    // layout remains. NoCells matches neither branch and leaves the grid empty.
    ZV::ModelGrid NewGrid;
    NewGrid.Initialize(ToZV(Settings->GetEffectiveCellSize()));
    const ZV::ModelGridCell Filled = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled);
    const ECreateModelGridInitialGrid Type = Settings->GridType;
    if (Type == ECreateModelGridInitialGrid::SingleCell)
    {
        NewGrid.SetCell(ZV::Vector3i(0, 0, 0), Filled);
    }
    else if (Type == ECreateModelGridInitialGrid::Plane || Type == ECreateModelGridInitialGrid::Box)
    {
        const int32 Layers = Type == ECreateModelGridInitialGrid::Box ? Settings->NumCellsZ : 1;
        const bool bZero = Settings->Origin == ECreateModelGridOrigin::Zero;
        // Integer halving puts the extra cell of an even count on the negative side: 4 columns run
        // from -2 to 1, 5 columns from -2 to 2. GetKeyRangeMessage repeats these offsets and must
        // be changed along with them.
        const int32 OffsetX = bZero ? 0 : -(Settings->NumCellsX / 2);
        const int32 OffsetY = bZero ? 0 : -(Settings->NumCellsY / 2);
        // Only Center shifts the layers down; BaseZ centres X and Y but starts Z at 0. A Plane has
        // one layer, and 1 / 2 is 0, so it stays at key 0 either way.
        const int32 OffsetZ = Settings->Origin == ECreateModelGridOrigin::Center ? -(Layers / 2) : 0;
        for (int32 Z = 0; Z < Layers; ++Z)
            for (int32 Y = 0; Y < Settings->NumCellsY; ++Y)
                for (int32 X = 0; X < Settings->NumCellsX; ++X)
                    NewGrid.SetCell(ZV::Vector3i(X + OffsetX, Y + OffsetY, Z + OffsetZ), Filled);
    }
    Grid->CopyFrom(NewGrid);
    UpdateGridPreview();
}

// Returns one line for each axis whose run of cells does not fit wholly in the grid's key bounds,
// or an empty string when all fit. SingleCell and NoCells write at most key 0 and return early, as
// does a call made before Settings exists.
FString UCreateModelGridTool::GetKeyRangeMessage() const
{
    const ECreateModelGridInitialGrid Type = Settings ? Settings->GridType : ECreateModelGridInitialGrid::SingleCell;
    if (Type != ECreateModelGridInitialGrid::Plane && Type != ECreateModelGridInitialGrid::Box)
        return FString();
    // The same runs of keys RebuildGrid writes, measured against the keys a grid can hold.
    const ZV::AxisBox3i& Keys = Grid->CellIndexBounds;
    const int32 Layers = Type == ECreateModelGridInitialGrid::Box ? Settings->NumCellsZ : 1;
    const bool bZero = Settings->Origin == ECreateModelGridOrigin::Zero;
    struct FAxisRun
    {
        const char* Label;
        const char* Unit;
        int32 Count;
        int32 First;
        int32 MinKey;
        int32 MaxKey;
    };
    const FAxisRun Runs[] = {
        {"Num X", "columns", Settings->NumCellsX, bZero ? 0 : -(Settings->NumCellsX / 2), Keys.Min.x, Keys.Max.x},
        {"Num Y", "rows", Settings->NumCellsY, bZero ? 0 : -(Settings->NumCellsY / 2), Keys.Min.y, Keys.Max.y},
        {"Num Z", "layers", Layers, Settings->Origin == ECreateModelGridOrigin::Center ? -(Layers / 2) : 0, Keys.Min.z, Keys.Max.z},
    };
    FString Message;
    for (const FAxisRun& Run : Runs)
    {
        const int64 Last = int64(Run.First) + Run.Count - 1;
        // Length of the overlap between the run and the key range, held at 0 when they do not
        // meet. If the keys were -8..7, a count of 20 starting at -10 would end at 9, and 7 - (-8)
        // + 1 = 16 would fit.
        const int64 Fitting = std::max<int64>(0, std::min<int64>(Last, Run.MaxKey) - std::max<int64>(Run.First, Run.MinKey) + 1);
        if (Fitting == Run.Count)
            continue;
        char Line[200];
        std::snprintf(Line, sizeof(Line), "%s is %d, but only %lld %s fit in the grid's keys %d..%d.", Run.Label, Run.Count,
                      static_cast<long long>(Fitting), Run.Unit, Run.MinKey, Run.MaxKey);
        Message += Message.empty() ? FString(Line) : FString("\n") + Line;
    }
    return Message;
}

// Brings Grid's cell size, the preview mesh and the material parameter into step with the
// settings. RebuildGrid ends here too, so both kinds of settings change share this path.
void UCreateModelGridTool::UpdateGridPreview()
{
    const FVector Cell = Settings->GetEffectiveCellSize();
    // Cells are stored by integer key, so a new size needs only this field changed before the mesh
    // is regenerated.
    Grid->CellDimensions = ToZV(Cell);
    FDynamicMesh3 Mesh;
    ConvertModelGridToDynamicMesh(*Grid, Mesh, true, false, nullptr);
    if (PreviewMesh)
    {
        PreviewMesh->UpdatePreview(std::move(Mesh));
    }
    if (ActiveMaterial)
    {
        ActiveMaterial->SetVectorParameterValue(FName("CellDimensions"), FLinearColor(float(Cell.X), float(Cell.Y), float(Cell.Z), 1.0f));
    }
}

// ---- Frames ------------------------------------------------------------------------------------------

void UCreateModelGridTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (!RenderAPI)
    {
        return;
    }
    // Kept for use outside rendering: AutoPlaceGrid runs from OnTick, where no render API is at
    // hand.
    CameraState = RenderAPI->GetCameraState();
    if (RenderAPI->GetSceneView())
    {
        ViewInfo.InitializeFromRenderAPI(RenderAPI);
        // Never reset here, so once a scene view has been seen OnTick may place the grid using the
        // latest one recorded.
        bHaveViewInfo = true;
    }
    DrawGridFrame(RenderAPI);
}

void UCreateModelGridTool::DrawGridFrame(IToolsContextRenderAPI* RenderAPI) const
{
    const FVector Cell = FromZV(Grid->CellDimensions);
    // Twice the longest cell side, so the axes reach beyond the box: a cell of 50, 50, 100 gives
    // axes of 200.
    const double AxisLength = 2.0 * std::max({Cell.X, Cell.Y, Cell.Z});
    FToolDataVisualizer Draw;
    Draw.BeginFrame(RenderAPI, CameraState);
    Draw.PushTransform(GridFrame.ToFTransform());
    const FLinearColor Red(1, 0, 0, 1);
    // Outlines the cell at key (0, 0, 0), which spans from the frame's origin to one cell size
    // along each axis. The false argument turns depth testing off, here and in the calls below, so
    // scene geometry does not hide the lines.
    Draw.DrawWireBox(FBox(FVector(0, 0, 0), Cell), Red, 1.0f, false);
    Draw.DrawPoint(FVector(0, 0, 0), Red, 10.0f, false);
    Draw.DrawLine(FVector(0, 0, 0), FVector(AxisLength, 0, 0), Red, 2.0f, false);
    Draw.DrawLine(FVector(0, 0, 0), FVector(0, AxisLength, 0), FLinearColor(0, 1, 0, 1), 2.0f, false);
    Draw.DrawLine(FVector(0, 0, 0), FVector(0, 0, AxisLength), FLinearColor(0, 0, 1, 1), 2.0f, false);
    Draw.EndFrame();
}

void UCreateModelGridTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    // Placement needs a recorded view, so a pending request waits through ticks until Render has
    // supplied one.
    if (bPlacementPending && bHaveViewInfo)
    {
        AutoPlaceGrid();
    }
}

void UCreateModelGridTool::AutoPlaceGrid()
{
    const UCreateModelGridSettings& S = *Settings;
    const double HalfX = S.NumCellsX * S.DimensionX / 2.0;
    const double HalfY = S.NumCellsY * S.DimensionY / 2.0;
    const FBox Extent(FVector(-HalfX, -HalfY, 0), FVector(HalfX, HalfY, S.NumCellsZ * S.DimensionZ));
    const FVector Anchor(0, 0, 0);
    const FVector Location = ZV::FindAutoPlacementLocation(CameraState, ViewInfo, TargetWorld.Get(), Extent, Anchor,
                                                           [this](const FVector& P) { return SnapToWorldGrid(P); });
    // Built from a location alone, so the frame's axes line up with the world's.
    GridFrame = FFrame3d(Location);
    if (PreviewMesh)
    {
        PreviewMesh->SetTransform(GridFrame.ToFTransform());
    }
    if (PlaneMechanic)
    {
        // A broadcast would reach OnPlaneChanged, which would take this for a move by the user,
        // lock the placement and end automatic positioning.
        PlaneMechanic->SetPlaneWithoutBroadcast(GridFrame);
    }
    // With bAutoPosition off, one placement is enough. With it on, the request stays pending and
    // later ticks place the grid again from the current view, until OnPlaneChanged clears it.
    if (!S.bAutoPosition)
    {
        bPlacementPending = false;
    }
}

FVector UCreateModelGridTool::SnapToWorldGrid(const FVector& Point) const
{
    UInteractiveToolManager* Manager = GetToolManager();
    return ZV::SnapPointToWorldGrid(Manager ? Manager->GetContextQueriesAPI() : nullptr, Point);
}

// Handles plane changes the mechanic broadcasts. The new plane becomes GridFrame, and clearing
// bPlacementPending stops the next tick from moving the grid away from where the user put it.
void UCreateModelGridTool::OnPlaneChanged()
{
    GridFrame = PlaneMechanic->Plane;
    if (PreviewMesh)
    {
        PreviewMesh->SetTransform(GridFrame.ToFTransform());
    }
    bPlaneMovedByUser = true;
    Settings->bPlacementIsLocked = true;
    bPlacementPending = false;
}

FBox UCreateModelGridTool::GetWorldSpaceFocusBox()
{
    // Stays a zero-sized box when the preview is missing or its mesh is empty, so the result
    // shrinks to the point at GridFrame's origin.
    FBox LocalBounds(FVector(0, 0, 0), FVector(0, 0, 0));
    if (PreviewMesh)
    {
        PreviewMesh->ProcessMesh([&LocalBounds](const FDynamicMesh3& Mesh) {
            const UE::Geometry::FAxisAlignedBox3d Bounds = Mesh.GetBounds();
            if (!Bounds.IsEmpty()) LocalBounds = FBox(Bounds.Min, Bounds.Max);
        });
    }
    FBox World(ForceInit);
    // GridFrame may be rotated, so transforming only Min and Max could miss part of the extent;
    // all eight corners are added instead. The bits of Corner pick Max or Min for X, Y and Z: 5 is
    // binary 101, giving Max X, Min Y, Max Z.
    for (int32 Corner = 0; Corner < 8; ++Corner)
    {
        const FVector Local((Corner & 1) ? LocalBounds.Max.X : LocalBounds.Min.X, (Corner & 2) ? LocalBounds.Max.Y : LocalBounds.Min.Y,
                            (Corner & 4) ? LocalBounds.Max.Z : LocalBounds.Min.Z);
        World += GridFrame.FromFramePoint(Local);
    }
    return World;
}

// ---- Result ------------------------------------------------------------------------------------------

void UCreateModelGridTool::EmitNewGrid(ZV::ModelGrid& NewGrid)
{
    const FString EffectiveName = Settings->Name.empty() ? FString("ModelGrid") : Settings->Name;
    (void)EffectiveName; // the actor carries no name of its own
    UInteractiveToolManager* Manager = GetToolManager();
    // Groups the spawn, the edit and the selection change into one undo step. The matching end
    // call is outside the actor check, so the transaction is closed even when no world exists or
    // the spawn fails.
    Manager->BeginUndoTransaction(LOCTEXT("ShutdownEdit", "Create ModelGrid"));
    UWorld* World = TargetWorld.Get();
    if (AZVModelGridActor* Actor = World ? World->SpawnActor<AZVModelGridActor>() : nullptr)
    {
        if (UZVModelGrid* GridObject = Actor->GetGridComponent() ? Actor->GetGridComponent()->GetGrid() : nullptr)
        {
            // Cells are copied through EditGrid, so the tool's own Grid stays as it was.
            GridObject->EditGrid([&NewGrid](ZV::ModelGrid& Target) { Target.CopyFrom(NewGrid); });
        }
        // Cell keys are relative to the actor, so giving it GridFrame puts the cells where the
        // preview showed them.
        Actor->SetActorTransform(GridFrame.ToFTransform());
        FSelectedObjectsChangeList Selection;
        Selection.ModificationType = ESelectedObjectsModificationType::Replace;
        Selection.Actors.push_back(Actor);
        Manager->RequestSelectionChange(Selection);
    }
    Manager->EndUndoTransaction();
}

#undef LOCTEXT_NAMESPACE
