// The ModelGrid editor's life cycle: its builder, set-up (working copy, meshing objects, property
// sets, sub-tools), accept and cancel, the three-Escape guard and the named toggles. The editing
// itself is in the neighbouring files of this folder.

#include "Tools/ModelGridEditor/ModelGridEditorTool.h"

#include "BaseBehaviors/MouseHoverBehavior.h"
#include "Behaviors/ZVClickOrDragInputBehavior.h"
#include "Engine/World.h"
#include "Gizmos/BoxRegionClickGizmo.h"
#include "Gizmos/EdgeOnAxisGizmo.h"
#include "Gizmos/UnitCellRotationGizmo.h"
#include "GridActor/ZVGridMaterialSet.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridActor.h"
#include "GridActor/ZVModelGridComponent.h"
#include "GridActor/ZVModelGridPreview.h"
#include "BaseGizmos/CombinedTransformGizmo.h"
#include "InteractiveToolManager.h"
#include "Mechanics/ConstructionPlaneMechanic.h"
#include "Mechanics/DragAlignmentMechanic.h"
#include "Materials/Material.h"
#include "Misc/DateTime.h"
#include "PreviewMesh.h"
#include "Tools/ModelGridEditor/ModelGridActorUpdateChange.h"
#include "Tools/ModelGridEditor/ModelGridEditorState.h"
#include "UObject/Reflection.h"
#include "ZorvaneCore/MemorySerializer.h"

#include "ModelGridEditSubTools.h"

#include <algorithm>
#include <cctype>

// The LOCTEXT macros below take their namespace from this define. It is undefined again near the
// end so that it cannot clash with another source file compiled in the same unit.
#define LOCTEXT_NAMESPACE "UModelGridEditorTool"

BEGIN_OBJECT_CLASS(UModelGridEditorTool, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(ModelSettings)
    OBJECT_PROPERTY(PaintSettings)
    OBJECT_PROPERTY(BrushSettings)
    OBJECT_PROPERTY(ColorSettings)
    OBJECT_PROPERTY(FillLayerSettings)
    OBJECT_PROPERTY(MiscSettings)
    OBJECT_PROPERTY(CellSettings_StandardRST)
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(ExistingActor)
    OBJECT_PROPERTY(PreviewGeometry)
    OBJECT_PROPERTY(GridMaterialSet)
    OBJECT_PROPERTY(ActiveMaterial)
    OBJECT_PROPERTY(PlaneMechanic)
    OBJECT_PROPERTY(DragAlignmentMechanic)
    OBJECT_PROPERTY(DrawPreviewMesh)
    OBJECT_PROPERTY(UnitCellRotationGizmo)
    OBJECT_PROPERTY(EdgeGizmoA)
    OBJECT_PROPERTY(EdgeGizmoB)
    OBJECT_PROPERTY(BoxPartsClickGizmo)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UModelGridEditorToolBuilder, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

namespace
{
// Both input behaviours register the same two IDs in Setup, so shift and ctrl carry the same
// meaning whether a modifier change comes from dragging or from hovering. The values must stay
// distinct.
constexpr int ShiftModifierID = 1;
constexpr int CtrlModifierID = 2;

FString ToLower(FString Text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be. Text is a by-value copy, so the caller's string is left
    // alone.
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return Text;
}

/** The bool a toggle name stands for, or null. */
bool* FindToggle(UModelGridEditorTool& Tool, const FString& Name)
{
    // Names match in any letter case: the button "RSTCell.FlipX" becomes "rstcell.flipx" and leads
    // to bFlipX. Each test checks its property set first, so a name asked for before that set
    // exists gives null. The result points into the property set and must not be kept longer than
    // the set lives.
    const FString Key = ToLower(Name);
    if (Tool.ModelSettings && Key == "model.hitworkplane")
        return &Tool.ModelSettings->bHitWorkPlane;
    if (Tool.ModelSettings && Key == "model.hitworld")
        return &Tool.ModelSettings->bHitWorld;
    if (Tool.CellSettings_StandardRST && Key == "rstcell.flipx")
        return &Tool.CellSettings_StandardRST->bFlipX;
    if (Tool.CellSettings_StandardRST && Key == "rstcell.flipy")
        return &Tool.CellSettings_StandardRST->bFlipY;
    if (Tool.CellSettings_StandardRST && Key == "rstcell.flipz")
        return &Tool.CellSettings_StandardRST->bFlipZ;
    return nullptr;
}

/** Resets a group's selection when it names no item. */
void ClampSelectedIndex(FZVEnumButtonsGroup& Group)
{
    // The item count is cast to a signed type so that a negative index is compared correctly. With
    // three items, both -1 and 3 go back to 0. An empty group also ends at 0, which then names no
    // item, so call this after the buttons are added.
    if (Group.SelectedIndex < 0 || Group.SelectedIndex >= int32(Group.Items.size()))
        Group.SelectedIndex = 0;
}

void AddButton(FZVEnumButtonsGroup& Group, const char* Identifier, int32 Value, FText Label, FText Tooltip)
{
    Group.AddItem(FZVEnumButton{Identifier, Value, std::move(Label), std::move(Tooltip)});
}
} // namespace

// ---- Builder ------------------------------------------------------------------------------------

bool UModelGridEditorToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    // The count is tested before front() is called, since front() on an empty selection is
    // undefined. Two selected grids are refused as well, because the tool edits one working copy.
    return SceneState.SelectedActors.size() == 1 && Cast<AZVModelGridActor>(SceneState.SelectedActors.front()) != nullptr;
}

UInteractiveTool* UModelGridEditorToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    UModelGridEditorTool* Tool = CreateNewTool(SceneState);
    Tool->SetWorld(SceneState.World);
    // With any other number of selected actors the target stays unset. Setup then starts from an
    // empty grid, and accepting spawns a new actor instead of updating one.
    if (SceneState.SelectedActors.size() == 1)
        Tool->SetTargetGridActor(Cast<AZVModelGridActor>(SceneState.SelectedActors.front()));
    return Tool;
}

UModelGridEditorTool* UModelGridEditorToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    // The tool manager is passed as the tool's outer object, which is where an interactive tool
    // looks up its manager later, for example for the undo transactions on accept.
    return NewObject<UModelGridEditorTool>(SceneState.ToolManager);
}

// ---- Construction -------------------------------------------------------------------------------

UModelGridEditorTool::UModelGridEditorTool()
{
    SetToolDisplayName(LOCTEXT("ToolName", "Model Grid Editor"));
}

// Defined here rather than inline because the unique_ptr in EditorState needs the complete
// FModelGridEditorState type, included above, to destroy it.
UModelGridEditorTool::~UModelGridEditorTool() = default;

void UModelGridEditorTool::SetWorld(UWorld* World)
{
    // Needed before Setup, which creates the preview, the draw mesh and the plane mechanic in this
    // world. EmitNewGridActor reads it again on accept to spawn the new actor.
    TargetWorld = World;
}

void UModelGridEditorTool::SetTargetGridActor(AZVModelGridActor* Actor)
{
    // Has to happen before Setup, which reads the target once to choose between copying its grid
    // and starting a new one. Accept and Shutdown look at the actor again and cope with it having
    // gone in the meantime.
    ExistingActor = Actor;
}

// ---- Set-up -------------------------------------------------------------------------------------

void UModelGridEditorTool::Setup()
{
    bShiftDown = bCtrlDown = false;

    UZVClickOrDragInputBehavior* ClickOrDrag = UZVClickOrDragInputBehavior::CreateNew(this);
    ClickOrDrag->Initialize(this, this);
    ClickOrDrag->bConsumeEditorCtrlClickDrag = true;
    ClickOrDrag->Modifiers.RegisterModifier(ShiftModifierID, &FInputDeviceState::IsShiftKeyDown);
    ClickOrDrag->Modifiers.RegisterModifier(CtrlModifierID, &FInputDeviceState::IsCtrlKeyDown);
    AddInputBehavior(ClickOrDrag);
    auto* Hover = NewObject<UMouseHoverBehavior>(this);
    Hover->Initialize(this);
    Hover->Modifiers.RegisterModifier(ShiftModifierID, &FInputDeviceState::IsShiftKeyDown);
    Hover->Modifiers.RegisterModifier(CtrlModifierID, &FInputDeviceState::IsCtrlKeyDown);
    AddInputBehavior(Hover);

    // The order of these calls matters. SetupEditorState creates the state, grid, frame and
    // material table; SetupMeshing reads the grid and the table, and SetupPlaneMechanic starts
    // from the frame. SetupPropertySets comes later still, because its material list is built from
    // the same table.
    SetupEditorState();
    SetupMeshing();
    SetupPlaneMechanic();

    DrawPreviewMesh = NewObject<UPreviewMesh>(this);
    DrawPreviewMesh->CreateInWorld(TargetWorld.Get(), FTransform::Identity);
    DrawPreviewMesh->SetVisible(false);
    DrawPreviewMesh->SetMaterial(LoadObject<UMaterialInterface>(nullptr, "/MeshModelingToolsetExp/Materials/VolumeEditMaterial"));

    SetupPropertySets();

    // SetupMeshing has already put the whole modified region of the grid into RemeshBounds, so an
    // existing grid has all its changed cells waiting for the first update. The change count is
    // zeroed here, so it counts from the end of set-up.
    bPreviewDirty = true;
    GridChangeCount = 0;
    UpdatePreviews();
    PreviewGeometry->UpdateCollisionAsync();
    UpdateDirtyChunks();
    SetupSelectionGizmos();

    // The low 32 bits of the clock change fastest, as a tick is 100 nanoseconds, so sessions
    // started at different moments normally get different random sequences.
    EditorState->RandomGenerator.seed(uint32(uint64(FDateTime::Now().GetTicks()) & 0xFFFFFFFFu));
    SetupHitTargetToggles();
    SetupSubTools();
    UpdateActiveSubTool();
    UpdateModeUI();
    // Set last, once the state, property sets and sub-tools all exist, and cleared first in
    // Shutdown, so the flag is true only while the tool is fully built.
    bRunning = true;
}

void UModelGridEditorTool::SetupEditorState()
{
    EditorState = std::make_unique<FModelGridEditorState>();
    PreviewGeometry = NewObject<UZVModelGridPreview>(this);
    PreviewGeometry->Initialize(TargetWorld.Get());
    // If the asset does not load, ActiveMaterial is left as it was, normally null, and
    // SetupMeshing therefore tests it before writing the cell size into it.
    if (UMaterialInterface* Base = LoadObject<UMaterialInterface>(nullptr, "/ZorvaneUEToolbox/Materials/M_GridEditMaterial"))
        ActiveMaterial = UMaterialInstanceDynamic::Create(Base, this);
    GridMaterialSet = NewObject<UZVGridMaterialSet>(this);

    if (ExistingActor.IsValid())
    {
        // The weak pointer can have expired since the builder set it, and the tool then takes the
        // new-grid branch: cells of 50 units on each axis, with the default frame.
        TakeExistingGrid();
    }
    else
    {
        EditorState->WorkingGrid.Initialize(ZV::Vector3d{50, 50, 50});
        EditorState->GridFrame = UE::Geometry::FFrame3d();
    }
    // Comes after TakeExistingGrid, whose CopyFrom can bring in the actor's own default material,
    // so that the editing material replaces it. It must also come before BuildMaterialTable, which
    // reads the set. Only the tool's own set is changed here, not the one on the component.
    GridMaterialSet->SetDefaultMaterial(ActiveMaterial.Get());
    GridMaterialSet->DefaultMaterial.Name.clear();
    EditorState->MaterialTable = std::make_shared<FZVGridMaterialTable>();
    UZVGridMaterialSet::BuildMaterialTable(GridMaterialSet.Get(), *EditorState->MaterialTable);
}

void UModelGridEditorTool::TakeExistingGrid()
{
    AZVModelGridActor* Actor = ExistingActor.Get();
    UZVModelGridComponent* Component = Actor->GetGridComponent();
    // A missing component gives a null grid object rather than a crash. The working grid is then
    // left as constructed and the check on BlockTable below decides what happens to it.
    if (UZVModelGrid* GridObject = Component ? Component->GetGrid() : nullptr)
    {
        // A store and restore keeps every saved field, the modified-key bounds included.
        GridObject->ProcessGrid([this](const ZV::ModelGrid& Grid) {
            // One archive serves both directions: the source grid is written in full before
            // BeginRead switches it to reading. The working grid is a separate copy, so edits made
            // in the tool do not reach the actor until accept.
            ZV::MemorySerializer Archive;
            Archive.BeginWrite();
            Grid.Store(Archive);
            Archive.BeginRead();
            EditorState->WorkingGrid.Restore(Archive);
        });
    }
    // Testing the working copy rather than the source covers two cases at once: an actor that had
    // no grid object, and one whose stored grid has no blocks. Both get the same 50-unit cells as
    // a new grid.
    if (EditorState->WorkingGrid.BlockTable.empty())
        EditorState->WorkingGrid.Initialize(ZV::Vector3d{50, 50, 50});
    if (USceneComponent* Root = Actor->GetRootComponent())
    {
        // Hides the actor and its child components, since the preview is drawn in the same place.
        // Shutdown shows them again for every kind of shutdown.
        Root->SetVisibility(false, true);
        // A frame holds a location and a rotation but no scale, which is why WriteBackOnAccept
        // builds its placement with a scale of 1.
        EditorState->GridFrame = UE::Geometry::FFrame3d(Root->GetComponentLocation(), Root->GetComponentQuat());
    }
    if (UZVGridMaterialSet* Materials = Component ? Component->GetGridMaterials() : nullptr)
        GridMaterialSet->CopyFrom(*Materials);
}

void UModelGridEditorTool::SetupMeshing()
{
    FModelGridEditorState& State = *EditorState;
    State.EditMachine.Initialize(State.WorkingGrid);
    State.Mesher.Initialize(State.WorkingGrid.CellDimensions, State.ChunkFactory);
    if (State.MaterialTable)
        State.Mesher.SetMaterialSet(State.MaterialTable);
    // Faces between chunks are culled like any other (the mesher's default): a chunk built closed by
    // itself carries every wall along its borders, several times the surface of a terrain. The
    // remesh rebuilds the chunks one key around each edit instead (RemeshDirtyChunks).
    State.RemeshBounds = State.WorkingGrid.GetModifiedKeyBounds(0);
    State.ChunkSet.SetGridInfo(State.WorkingGrid);
    // Both bounds start equal and AccumulateDirtyBounds grows them by the same changes, but they
    // are used up separately: RemeshDirtyChunks empties RemeshBounds and leaves this one alone.
    // They cannot be merged into one field without losing that.
    State.ChunkUpdateBounds = State.RemeshBounds;
    // The callback only sets a flag and counts, and does no meshing itself, so many cell changes
    // in one stroke stay cheap. It captures a plain this, which holds because the edit machine is
    // part of the EditorState that the tool owns.
    State.EditMachine.OnGridChanged = [this] {
        bPreviewDirty = true;
        ++GridChangeCount;
    };

    // ActiveMaterials and the list given to the preview are filled in the table's order, so one
    // index means the same material in all three. Anything that reorders one of them has to
    // reorder the others.
    ActiveMaterials.clear();
    std::vector<UMaterialInterface*> Materials;
    for (UMaterialInterface* Material : State.MaterialTable->Materials)
    {
        ActiveMaterials.emplace_back(Material);
        Materials.push_back(Material);
    }
    PreviewGeometry->SetActiveMaterials(Materials);
    if (ActiveMaterial)
    {
        // The material takes the cell size as a colour parameter, with x, y and z in the first
        // three channels: 50-unit cells give (50, 50, 50, 1). It is written once, from the size
        // the working grid has at set-up.
        const ZV::Vector3d& D = State.WorkingGrid.CellDimensions;
        ActiveMaterial->SetVectorParameterValue(FName("CellDimensions"), FLinearColor(float(D.x), float(D.y), float(D.z), 1.0f));
    }
}

void UModelGridEditorTool::SetupPlaneMechanic()
{
    PlaneMechanic = NewObject<UConstructionPlaneMechanic>(this);
    PlaneMechanic->Setup(this);
    PlaneMechanic->CanUpdatePlaneFunc = [] { return true; };
    TWeakObjectPtr<UModelGridEditorTool> WeakThis(this);
    // The callback holds a weak pointer because the mechanic's delegate could fire after the tool
    // is gone. EditorState is tested as well, since it is dereferenced straight afterwards.
    PlaneMechanic->OnPlaneChanged.AddLambda([WeakThis] {
        if (!WeakThis.IsValid() || !WeakThis->EditorState)
            return;
        // Moving the plane moves the whole grid; the cells keep their keys.
        WeakThis->EditorState->GridFrame = WeakThis->PlaneMechanic->Plane;
        WeakThis->PreviewGeometry->SetTransform(FTransform(WeakThis->EditorState->GridFrame.Rotation, WeakThis->EditorState->GridFrame.Origin));
    });
    PlaneMechanic->Initialize(TargetWorld.Get(), EditorState->GridFrame);
    if (UCombinedTransformGizmo* Gizmo = PlaneMechanic->PlaneTransformGizmo.Get())
    {
        // Pins the gizmo to the grid's own axes, whatever coordinate system the editor has
        // selected, so a rotated grid is dragged along its rows. Non-uniform scaling is refused
        // below because the frame could not store it.
        Gizmo->bUseContextCoordinateSystem = false;
        Gizmo->CurrentCoordinateSystem = EToolContextCoordinateSystem::Local;
        Gizmo->SetIsNonUniformScaleAllowedFunction([] { return false; });
        Gizmo->SetVisibility(false);
    }
    DragAlignmentMechanic = NewObject<UDragAlignmentMechanic>(this);
    DragAlignmentMechanic->Setup(this);
    // The alignment query is given the tool's own preview objects to ignore, as otherwise the grid
    // could align to itself while being dragged. Once the tool is gone the lambda returns an empty
    // ignore list.
    DragAlignmentMechanic->AddToGizmo(PlaneMechanic->PlaneTransformGizmo.Get(), [WeakThis] {
        return WeakThis.IsValid() ? WeakThis->GetOwnPreviewObjects() : ToolSceneQueriesUtil::FVisibleObjectQueryIgnore();
    });
}

void UModelGridEditorTool::SetupPropertySets()
{
    Settings = NewObject<UModelGridEditorToolProperties>(this);
    Settings->Tool = this;
    Settings->RestoreProperties(this);
    AddToolPropertySource(Settings.Get());
    // The watch is added after RestoreProperties, so it is attached with the saved mode already in
    // place. Setup ends by calling UpdateActiveSubTool and UpdateModeUI itself, and so does not
    // rely on a mode change to get started.
    Settings->WatchProperty<EModelGridEditorToolType>(Settings->EditingMode,
                                                      [this](EModelGridEditorToolType NewMode) { ApplyModeSwitch(NewMode); });

    ModelSettings = NewObject<UModelGridEditorTool_ModelProperties>(this);
    ModelSettings->Tool = this;
    ModelSettings->RestoreProperties(this);
    AddToolPropertySource(ModelSettings.Get());
    SetupSymmetryItems();

    PaintSettings = NewObject<UModelGridEditorTool_PaintProperties>(this);
    PaintSettings->Tool = this;
    PaintSettings->RestoreProperties(this);
    AddToolPropertySource(PaintSettings.Get());

    BrushSettings = NewObject<UModelGridEditorTool_BrushProperties>(this);
    BrushSettings->Tool = this;
    BrushSettings->RestoreProperties(this);
    AddToolPropertySource(BrushSettings.Get());

    ColorSettings = NewObject<UModelGridEditorTool_ColorProperties>(this);
    ColorSettings->Tool = this;
    ColorSettings->RestoreProperties(this);
    // Runs after RestoreProperties so that the list and the selected index come from this grid's
    // material table, not from values saved while another grid was being edited.
    RebuildMaterialList();
    AddToolPropertySource(ColorSettings.Get());

    FillLayerSettings = NewObject<UModelGridEditorTool_FillLayerProperties>(this);
    FillLayerSettings->RestoreProperties(this);
    AddToolPropertySource(FillLayerSettings.Get());
    SetupFillLayerItems();

    // Unlike the other sets, this one is neither restored here nor saved in Shutdown, so the cell
    // shape settings start from their defaults in each session.
    CellSettings_StandardRST = NewObject<UModelGridStandardRSTCellProperties>(this);
    CellSettings_StandardRST->Tool = this;
    SetupCellShapeProperties();

    MiscSettings = NewObject<UModelGridEditorTool_MiscProperties>(this);
    MiscSettings->Tool = this;
    MiscSettings->RestoreProperties(this);
    AddToolPropertySource(MiscSettings.Get());
    // These two watches only ask for a new preview. They leave the grid and GridChangeCount alone,
    // as the settings themselves are not edits.
    MiscSettings->WatchProperty<bool>(MiscSettings->bInvert, [this](bool) { bPreviewDirty = true; });
    MiscSettings->WatchProperty<int32>(MiscSettings->SubDLevel, [this](int32) { bPreviewDirty = true; });
}

void UModelGridEditorTool::SetupSymmetryItems()
{
    FZVEnumButtonsGroup& Group = ModelSettings->SymmetryMode;
    Group.SimpleInitialize();
    // The buttons are added in the order of their values, so a button's position and its value are
    // the same number. Inserting one in the middle would change the meaning of an index saved by
    // an earlier session.
    AddButton(Group, "SymmetryMode_None", 0, LOCTEXT("SymmetryMode_None", "No Symmetry"),
              LOCTEXT("SymmetryMode_None_Tooltip", "No symmetric edits will be applied"));
    AddButton(Group, "SymmetryMode_X", 1, LOCTEXT("SymmetryMode_X", "X"),
              LOCTEXT("SymmetryMode_X_Tooltip", "Mirror cells along the X axis"));
    AddButton(Group, "SymmetryMode_OffsetX", 2, LOCTEXT("SymmetryMode_OffsetX", "X (Offset)"),
              LOCTEXT("SymmetryMode_OffsetX_Tooltip", "Mirror cells along the X axis (origin row is symmetric with itself)"));
    AddButton(Group, "SymmetryMode_Y", 3, LOCTEXT("SymmetryMode_Y", "Y"),
              LOCTEXT("SymmetryMode_Y_Tooltip", "Mirror cells along the Y axis"));
    AddButton(Group, "SymmetryMode_OffsetY", 4, LOCTEXT("SymmetryMode_OffsetY", "Y (Offset)"),
              LOCTEXT("SymmetryMode_OffsetY_Tooltip", "Mirror cells along the Y axis (origin row is symmetric with itself)"));
    // Must follow the buttons, as it compares with their count. The index may come from saved
    // properties and need not fit the current list.
    ClampSelectedIndex(Group);
    Group.PresentationFlags[0] = false;
}

void UModelGridEditorTool::RebuildMaterialList()
{
    UModelGridEditorTool_ColorProperties& Colors = *ColorSettings;
    Colors.AvailableMaterials.clear();
    Colors.MaterialItems.clear();
    const FZVGridMaterialTable& Table = *EditorState->MaterialTable;
    for (size_t Index = 0; Index < Table.Materials.size(); ++Index)
    {
        FGridMaterialListItem Item;
        // MaterialID is the table's key while Index is the position in the list, and the two can
        // differ. Keys, Materials and Names are parallel arrays, so one loop index reads all
        // three.
        Item.MaterialID = int32(Table.Keys[Index]);
        Item.Material = Table.Materials[Index];
        Item.Name = Table.Names[Index];
        Item.Index = int32(Index);
        Colors.AvailableMaterials.push_back(Item);
        // The shared item is a copy of the one just stored, so a later change to an entry in
        // AvailableMaterials does not show up in MaterialItems, or the other way round.
        Colors.MaterialItems.push_back(std::make_shared<FGridMaterialListItem>(Item));
    }
    Colors.SelectedMaterialIndex = 0;
    // With a single material there is nothing to choose, so the picker is shown from two materials
    // upwards.
    Colors.bShowMaterialPicker = Colors.AvailableMaterials.size() > 1;
}

void UModelGridEditorTool::SetupFillLayerItems()
{
    UModelGridEditorTool_FillLayerProperties& Fill = *FillLayerSettings;
    FillModeTarget = Fill.FillMode.SimpleInitialize();
    FillOperationTarget = Fill.FillOperation.SimpleInitialize();
    Fill.Filter.SimpleInitialize();
    AddButton(Fill.FillMode, "FillLayerMode_All", 0, LOCTEXT("FillLayerMode_All", "All"),
              LOCTEXT("FillLayerMode_All_Tooltip", "Fill entire layer"));
    AddButton(Fill.FillMode, "FillLayerMode_Border", 1, LOCTEXT("FillLayerMode_Border", "Border"),
              LOCTEXT("FillLayerMode_Border_Tooltip", "Fill border cells of layer"));
    AddButton(Fill.FillMode, "FillLayerMode_Interior", 2, LOCTEXT("FillLayerMode_Interior", "Interior"),
              LOCTEXT("FillLayerMode_Interior_Tooltip", "Fill interior (non-border) cells of layer"));
    ClampSelectedIndex(Fill.FillMode);
    AddButton(Fill.FillOperation, "FillLayerOpMode_Add", 0, LOCTEXT("FillLayerOpMode_Add", "Active"),
              LOCTEXT("FillLayerOpMode_Add_Tooltip", "Fill the layer with the active cell type / parameters"));
    AddButton(Fill.FillOperation, "FillLayerOpMode_Clone", 1, LOCTEXT("FillLayerOpMode_Clone", "Clone Initial"),
              LOCTEXT("FillLayerOpMode_Clone_Tooltip", "Fill the layer by cloning cells from the initial source layer"));
    ClampSelectedIndex(Fill.FillOperation);
    AddButton(Fill.Filter, "FillLayerFilter_None", 0, LOCTEXT("FillLayerFilter_None", "None"),
              LOCTEXT("FillLayerFilter_None_Tooltip", "Fill all cells in the layer, ie filtering is disabled"));
    AddButton(Fill.Filter, "FillLayerFilter_OnlySolid", 1, LOCTEXT("FillLayerFilter_OnlySolid", "Only Solid"),
              LOCTEXT("FillLayerFilter_OnlyFilled_Tooltip", "Only fill cells that are Solid in the source layer"));
    // The filter has only two items, so an index of 2 goes back to 0 here, while the same index is
    // kept for the fill mode, which has three.
    ClampSelectedIndex(Fill.Filter);
}

void UModelGridEditorTool::SetupCellShapeProperties()
{
    UModelGridStandardRSTCellProperties& Cell = *CellSettings_StandardRST;
    DirectionTarget = std::make_shared<FZVEnumButtonsTarget>();
    // The target reads and writes the property directly, so a button click changes the same field
    // that is watched further down. The lambdas hold a plain reference to the property set, so the
    // target must not be used after the set is gone.
    DirectionTarget->GetSelectedIndex = [&Cell] { return Cell.Direction_SelectedIndex; };
    DirectionTarget->SetSelectedIndex = [&Cell](int32 Index) { Cell.Direction_SelectedIndex = Index; };
    DirectionTarget->IsEnabled = DirectionTarget->IsVisible = [] { return true; };
    Cell.Direction.Target = DirectionTarget;
    // The order gives the index its meaning, and opposite directions add up to 5: +Y is 1 and -Y
    // is 4, +Z is 0 and -Z is 5.
    Cell.Direction.AddItemsFromStrings({"+Z", "+Y", "+X", "-X", "-Y", "-Z"});

    auto Toggles = std::make_shared<FZVToggleButtonsTarget>();
    TWeakObjectPtr<UModelGridEditorTool> WeakThis(this);
    Toggles->GetToggleState = [WeakThis](FString Name) { return WeakThis.IsValid() && WeakThis->GetToggleValue(Name); };
    Toggles->SetToggleState = [WeakThis](FString Name, bool bValue) {
        if (WeakThis.IsValid())
            WeakThis->SetToggleValue(Name, bValue);
    };
    Cell.Flips.Target = Toggles;
    // A click goes through SetToggleValue and FindToggle, which turn the name into bFlipX; the
    // watch on that field then calls OnRSTPropertiesModified. A name that FindToggle does not know
    // would give a button that does nothing, so new toggles need an entry there too.
    Cell.Flips.AddToggle("RSTCell.FlipX", LOCTEXT("FlipX", "Flip X"), LOCTEXT("FlipXTooltip", "Flip in the X axis direction"));
    Cell.Flips.AddToggle("RSTCell.FlipY", LOCTEXT("FlipY", "Flip Y"), LOCTEXT("FlipYTooltip", "Flip in the Y axis direction"));
    Cell.Flips.AddToggle("RSTCell.FlipZ", LOCTEXT("FlipZ", "Flip Z"), LOCTEXT("FlipZTooltip", "Flip in the Z axis direction"));

    DimensionTypeTarget = std::make_shared<FZVEnumButtonsTarget>();
    DimensionTypeTarget->GetSelectedIndex = [&Cell] { return Cell.DimensionType_SelectedIndex; };
    DimensionTypeTarget->SetSelectedIndex = [&Cell](int32 Index) { Cell.DimensionType_SelectedIndex = Index; };
    DimensionTypeTarget->IsEnabled = DimensionTypeTarget->IsVisible = [] { return true; };
    Cell.DimensionType.Target = DimensionTypeTarget;
    AddButton(Cell.DimensionType, "Quarters", 0, LOCTEXT("DimensionType_Quarters_Label", "Quarters"),
              LOCTEXT("DimensionType_Quarters_Tooltip", "Dimension increments are based on 1/4, 16 steps total"));
    AddButton(Cell.DimensionType, "Thirds", 1, LOCTEXT("DimensionType_Thirds_Label", "Thirds"),
              LOCTEXT("DimensionType_Thirds_Tooltip",
                      "Dimension increments are based on 1/3, 12 steps total, with two extra-small steps available"));
    // The index counts quarter turns: 0 is no rotation and 3 is 270 degrees.
    Cell.Rotation.AddOptions({"0", "90", "180", "270"});

    AddToolPropertySource(CellSettings_StandardRST.Get());
    SetToolPropertySourceEnabled(CellSettings_StandardRST.Get(), false);

    const auto OnInt = [this](int32) { OnRSTPropertiesModified(); };
    const auto OnBool = [this](bool) { OnRSTPropertiesModified(); };
    Cell.WatchProperty<int32>(Cell.Direction_SelectedIndex, OnInt);
    Cell.WatchProperty<int32>(Cell.Rotation.SelectedIndex, OnInt);
    Cell.WatchProperty<int32>(Cell.DimensionType_SelectedIndex, [this](int32) {
        // Changing between quarters and thirds changes which options the size and offset lists
        // offer, so the lists are rebuilt before the new settings are applied.
        UpdateRSTOptionLists();
        OnRSTPropertiesModified();
    });
    // A watch reacts only to a change, so the lists have to be filled once by hand. This is done
    // before the loop below starts watching their indices.
    UpdateRSTOptionLists();
    for (FZVOrderedOptionSet* Set : {&Cell.DimensionX, &Cell.DimensionY, &Cell.DimensionZ, &Cell.TranslateX, &Cell.TranslateY,
                                     &Cell.TranslateZ})
        Cell.WatchProperty<int32>(Set->SelectedIndex, OnInt);
    Cell.WatchProperty<bool>(Cell.bFlipX, OnBool);
    Cell.WatchProperty<bool>(Cell.bFlipY, OnBool);
    Cell.WatchProperty<bool>(Cell.bFlipZ, OnBool);
}

void UModelGridEditorTool::SetupHitTargetToggles()
{
    auto Target = std::make_shared<FZVToggleButtonsTarget>();
    TWeakObjectPtr<UModelGridEditorTool> WeakThis(this);
    Target->GetToggleState = [WeakThis](FString Name) { return WeakThis.IsValid() && WeakThis->GetToggleValue(Name); };
    Target->SetToggleState = [WeakThis](FString Name, bool bValue) {
        if (WeakThis.IsValid())
            WeakThis->SetToggleValue(Name, bValue);
    };
    // Needs ModelSettings, so Setup calls this after SetupPropertySets. The names go through the
    // same FindToggle lookup as the flip buttons, which is why they carry a "Model." prefix.
    FZVToggleButtonGroup& Group = ModelSettings->HitTargetFilters;
    Group.Target = Target;
    Group.AddToggle("Model.HitWorkPlane", LOCTEXT("HitWorkPlane", "Hit Ground Plane"),
                    LOCTEXT("HitWorkPlaneTooltip", "Allow drawing rays to hit the \"ground plane\" of the grid, at z=0"));
    Group.AddToggle("Model.HitWorld", LOCTEXT("HitWorld", "Hit World"),
                    LOCTEXT("HitWorldTooltip", "Allow drawing rays to hit the objects in the world"));
}

void UModelGridEditorTool::SetupSubTools()
{
    SubToolHost = std::make_shared<FModelGridEditorSubToolHost>(this);
    // Painting and replacing use the same class but separate instances, so neither sees state the
    // other keeps between strokes.
    PaintSubTool = std::make_shared<FModelGridReplaceSubTool>();
    EraseSubTool = std::make_shared<FModelGridEraseSubTool>();
    ReplaceSubTool = std::make_shared<FModelGridReplaceSubTool>();
    AddSubTool = std::make_shared<FModelGridAddSubTool>();
    SelectSubTool = std::make_shared<FModelGridSelectSubTool>();
    for (const auto& SubTool : {PaintSubTool, EraseSubTool, ReplaceSubTool, AddSubTool, SelectSubTool})
        SubTool->SetHost(SubToolHost);
}

// ---- Accept and cancel --------------------------------------------------------------------------

bool UModelGridEditorTool::CanAccept() const
{
    // Looks at everything modified in the working grid, not just this session's edits. An existing
    // grid keeps its modified bounds when copied, so it can be accepted without a further edit,
    // while a new and untouched grid cannot.
    return EditorState && !EditorState->WorkingGrid.GetModifiedKeyBounds(0).IsEmpty();
}

void UModelGridEditorTool::Shutdown(EToolShutdownType ShutdownType)
{
    bRunning = false;
    // Edits still waiting for the end of a stroke are dropped, so the write-back below takes the
    // working grid as it stands.
    EditsAfterStroke.clear();
    const std::vector<UInteractiveToolPropertySet*> Saved = {Settings.Get(), ModelSettings.Get(), PaintSettings.Get(), BrushSettings.Get(),
                                                            ColorSettings.Get(), FillLayerSettings.Get(), MiscSettings.Get()};
    for (UInteractiveToolPropertySet* Set : Saved)
    {
        // Pairs with the RestoreProperties calls in SetupPropertySets. The null test covers a
        // shutdown before the sets were created.
        if (Set)
            Set->SaveProperties(this);
    }
    if (DrawPreviewMesh)
    {
        DrawPreviewMesh->Disconnect();
        DrawPreviewMesh = nullptr;
    }
    // Shut down before the plane mechanic, because it was attached to that mechanic's gizmo.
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
    ShutdownSelectionGizmos();
    if (PreviewGeometry)
        PreviewGeometry->Shutdown();
    if (AZVModelGridActor* Actor = ExistingActor.Get())
    {
        if (USceneComponent* Root = Actor->GetRootComponent())
            Root->SetVisibility(true, true);
    }
    // Cancelling needs no roll-back: the edits went into the working copy and the plane moved only
    // the preview, so showing the actor again is enough.
    if (ShutdownType == EToolShutdownType::Accept)
        WriteBackOnAccept();
}

void UModelGridEditorTool::WriteBackOnAccept()
{
    UInteractiveToolManager* Manager = GetToolManager();
    const FTransform Placement(EditorState->GridFrame.Rotation, EditorState->GridFrame.Origin, FVector(1, 1, 1));
    const auto CopyWorkingGrid = [this](ZV::ModelGrid& Grid) { Grid.CopyFrom(EditorState->WorkingGrid); };
    AZVModelGridActor* Actor = ExistingActor.Get();
    if (Actor && Actor->GetGrid())
    {
        Manager->BeginUndoTransaction(LOCTEXT("ShutdownEdit", "Update Grid"));
        UZVModelGrid* GridObject = Actor->GetGrid();
        GridObject->SetTransactional(true);
        // The write-back is recorded as its own change: the strokes' steps end with this tool.
        ZV::ModelGrid Previous;
        // The old grid and transform have to be taken before EditGrid and SetActorTransform
        // overwrite them, as the change object needs both the earlier and the new state to go back
        // and forth.
        GridObject->ProcessGrid([&](const ZV::ModelGrid& Grid) { Previous.CopyFrom(Grid); });
        const FTransform PreviousTransform = Actor->GetActorTransform();
        GridObject->EditGrid(CopyWorkingGrid, false);
        Actor->SetActorTransform(Placement, false, nullptr, ETeleportType::None);
        Manager->EmitObjectChange(Actor,
                                  std::make_unique<FModelGridActorUpdateChange>(Previous, PreviousTransform,
                                                                               EditorState->WorkingGrid, Placement),
                                  LOCTEXT("ShutdownEdit", "Update Grid"));
        // Made inside the transaction, so the grid update and the selection are undone as one
        // step.
        Manager->RequestSelectionChange(FSelectedObjectsChangeList{ESelectedObjectsModificationType::Replace, {Actor}, {}});
        Manager->EndUndoTransaction();
        return;
    }
    // Also the path of an edited actor that was destroyed while the tool ran: nothing is lost.
    Manager->BeginUndoTransaction(LOCTEXT("ShutdownEdit", "New Grid Actor"));
    // A null result, for instance because the world is gone, leaves the selection as it is. The
    // transaction is closed either way, since an open one would swallow later edits.
    if (AZVModelGridActor* NewActor = EmitNewGridActor(EditorState->WorkingGrid, Placement))
        Manager->RequestSelectionChange(FSelectedObjectsChangeList{ESelectedObjectsModificationType::Replace, {NewActor}, {}});
    Manager->EndUndoTransaction();
}

AZVModelGridActor* UModelGridEditorTool::EmitNewGridActor(const ZV::ModelGrid& Grid, const FTransform& Placement)
{
    UWorld* World = TargetWorld.Get();
    AZVModelGridActor* NewActor = World ? World->SpawnActor<AZVModelGridActor>() : nullptr;
    if (!NewActor || !NewActor->GetGrid())
        return nullptr;
    NewActor->GetGrid()->EditGrid([&Grid](ZV::ModelGrid& Target) { Target.CopyFrom(Grid); }, false);
    NewActor->SetActorTransform(Placement, false, nullptr, ETeleportType::None);
    return NewActor;
}

// ---- Nested cancel and toggles -----------------------------------------------------------------

bool UModelGridEditorTool::CanCurrentlyNestedCancel()
{
    // Stays true with a cell selected, whatever the count, so that Escape can still clear the
    // selection. Without one it turns false after the third press.
    return bCellSelected || NestedCancelCount < 3;
}

bool UModelGridEditorTool::ExecuteNestedCancelCommand()
{
    // Clearing a selection also counts as a press. From a count of 0 the first Escape shows the
    // message and returns true at 1, the second returns true at 2, and the third reaches 3 and
    // returns false, which tells the caller that the cancel was not absorbed and the tool may
    // exit.
    if (bCellSelected)
        ClearSelection();
    if (NestedCancelCount == 0)
    {
        GetToolManager()->DisplayMessage(
            LOCTEXT("CancelMsg", "To avoid accidental Cancellation of your edit session, this tool requires you to hit Escape 3 times in a row to Exit."),
            EToolMessageLevel::UserMessage);
    }
    ++NestedCancelCount;
    return NestedCancelCount < 3;
}

bool UModelGridEditorTool::GetToggleValue(FString ToggleName)
{
    const bool* Value = FindToggle(*this, ToggleName);
    // An unknown name, or one whose property set does not exist yet, reads as off.
    return Value && *Value;
}

void UModelGridEditorTool::SetToggleValue(FString ToggleName, bool bValue)
{
    // Writes the field without notifying anyone; the flip fields are picked up by their watches.
    // An unknown name is ignored.
    if (bool* Value = FindToggle(*this, ToggleName))
        *Value = bValue;
}

#undef LOCTEXT_NAMESPACE

UZVModelGridPreview* UModelGridEditorTool::GetPreview() const
{
    // Null until SetupEditorState has created the preview, so callers that may run earlier have to
    // check.
    return PreviewGeometry.Get();
}
