// The mesh selection tool's set-up and shut-down, its display (brush indicator, sphere, point),
// its keyboard actions, its commands and its builder. Input is in QKMeshSelectionToolInput.cpp,
// the stamps and the lasso in QKMeshSelectionStamps.cpp, the expansion in QKMeshSelectionExpand.cpp.

#include "Tools/Selection/QKMeshSelectionTool.h"

#include "BaseGizmos/BrushStampIndicator.h"
#include "DynamicMesh/MeshNormals.h"
#include "Generators/SphereGenerator.h"
#include "InteractiveGizmoManager.h"
#include "InteractiveToolManager.h"
#include "Materials/MaterialInterface.h"
#include "Mechanics/PolyLassoMarqueeMechanic.h"
#include "MeshScene/DynamicMeshSO.h"
#include "PreviewMesh.h"
#include "PrimitiveDrawInterface.h"
#include "Tools/Common/RightClickDragClutchMechanic.h"
#include "Tools/QKToolTargets.h"
#include "Tools/Selection/ZVMeshSelectionEdits.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

#include <algorithm>

// Builds the tool's parts and connects them. The builder sets the target before Setup runs, and
// Setup derives the brush range and the vertex normals from it, then wires the drag mechanics and
// the lasso to the tool's methods. After that, Render stores the camera and the local eye position
// for the facing tests, while OnTick keeps the brush display in step with the settings. Keyboard
// actions end in short command methods that pass the target to the shared selection edits.
IMPLEMENT_ENUM(EQKMeshSelectionBrushMode, "QelmarkAppCore", Sphere, Unwrap, Lasso, LAST_SELECTION_MODE)

BEGIN_OBJECT_CLASS(UQKMeshSelectionToolProperties, "QelmarkAppCore")
    OBJECT_PROPERTY(BrushType, CPF_Edit)
    OBJECT_PROPERTY(bBrushLoose, CPF_Edit)
    OBJECT_PROPERTY(bFrontFacing, CPF_Edit)
    OBJECT_PROPERTY(AngleThreshold, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKMeshSelectionTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetSO)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(ResizeClutchMechanic)
    OBJECT_PROPERTY(ExpandClutchMechanic)
    OBJECT_PROPERTY(BrushIndicator)
    OBJECT_PROPERTY(BrushIndicatorMesh)
    OBJECT_PROPERTY(PolyLassoMechanic)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKMeshSelectionToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKMeshSelectionTool"

namespace
{
// Used to register, create and deregister the indicator, so all three must keep using the same
// name.
const FString IndicatorGizmoType = "QKMeshSelectionIndicatorGizmoType";
const FLinearColor BrushColor(0.9f, 0.4f, 0.4f, 1.0f);
using UE::Geometry::FDynamicMesh3;
namespace Edits = ZV::MeshSelectionEdits;
} // namespace

UQKMeshSelectionToolProperties::UQKMeshSelectionToolProperties()
{
    // Adaptive makes GetBrushRadius work from AdaptiveSize and the size range and ignore
    // WorldRadius. The range set here is a placeholder that Setup replaces with one fitted to the
    // target.
    BrushSize.SizeType = EBrushToolSizeType::Adaptive;
    BrushSize.AdaptiveSize = 0.25f;
    BrushSize.WorldRadius = 100.0f;
    BrushSize.WorldSizeRange = FVector2D(1.0, 1000.0);
}

UQKMeshSelectionTool::UQKMeshSelectionTool() = default;

// ---- Set-up and shut-down -------------------------------------------------------------------------

void UQKMeshSelectionTool::Setup()
{
    SetToolDisplayName(LOCTEXT("ToolName", "Mesh Selection"));
    AddModifierInputBehaviors(this);

    // Without a tool manager or gizmo manager there is no indicator; later uses of BrushIndicator
    // therefore test it first.
    UInteractiveGizmoManager* Gizmos = GetToolManager() ? GetToolManager()->GetPairedGizmoManager() : nullptr;
    if (Gizmos)
    {
        // The type has to be registered before a gizmo can be created from its name.
        Gizmos->RegisterGizmoType(IndicatorGizmoType, NewObject<UBrushStampIndicatorBuilder>(this));
        BrushIndicator = Cast<UBrushStampIndicator>(Gizmos->CreateGizmo(IndicatorGizmoType, FString(), this));
    }
    if (BrushIndicator)
    {
        BrushIndicator->LineThickness = 1.0f;
        BrushIndicator->LineColor = BrushColor;
    }

    BrushIndicatorMesh = NewObject<UPreviewMesh>(this);
    BrushIndicatorMesh->CreateInWorld(TargetSO && TargetSO->GetActor() ? TargetSO->GetActor()->GetWorld() : nullptr,
                                      FTransform::Identity);
    UE::Geometry::FSphereGenerator Sphere;
    // With a radius of 1, a uniform scale equal to the brush radius gives the ball its right size.
    Sphere.Radius = 1.0;
    Sphere.NumPhi = 32;
    Sphere.NumTheta = 32;
    BrushIndicatorMesh->ReplaceMesh(FDynamicMesh3(&Sphere.Generate()));
    BrushIndicatorMesh->SetMaterial(LoadObject<UMaterialInterface>(nullptr, "/MeshModelingToolsetExp/Materials/BrushIndicatorMaterial"));
    BrushIndicatorMesh->SetShadowsEnabled(false);
    // Stays hidden until UpdateBrushDisplay, further down, picks the display for the restored
    // brush type.
    BrushIndicatorMesh->SetVisible(false);
    // Hands the ball's component to the indicator, whose Update in OnTick receives the current
    // radius and frame.
    if (BrushIndicator)
        BrushIndicator->AttachedComponent = BrushIndicatorMesh->GetRootComponent();

    Settings = NewObject<UQKMeshSelectionToolProperties>(this);
    AddToolPropertySource(Settings.Get());
    // Comes before the range is computed, so that the radius check below sees the restored
    // settings.
    Settings->RestoreProperties(this);
    // Covers changes made through the settings panel; the methods here that change the type
    // refresh the display themselves.
    Settings->WatchProperty<EQKMeshSelectionBrushMode>(Settings->BrushType, [this](EQKMeshSelectionBrushMode) { UpdateBrushDisplay(); });

    // Stays 0 without a target or with an empty mesh, and the size range then collapses to 0.
    double MaxDimension = 0.0;
    if (TargetSO)
        TargetSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
            const auto Bounds = Mesh.GetBounds(true);
            if (!Bounds.IsEmpty())
                MaxDimension = std::max({Bounds.Width(), Bounds.Height(), Bounds.Depth(), 0.0});
        });
    FBrushToolRadius& Brush = Settings->BrushSize;
    // The range runs from 1 to 60 percent of the longest side of the bounds: a mesh 100 long gets
    // 1 to 60.
    Brush.WorldSizeRange = FVector2D(0.01 * MaxDimension, 0.6 * MaxDimension);
    const double Span = Brush.WorldSizeRange.Y - Brush.WorldSizeRange.X;
    // A radius outside the range is moved well inside it and not just to the nearest limit. With a
    // range of 1 to 60, a radius of 100 becomes 1 + 0.8 * 59 = 48.2, and one of 0.5 becomes 12.8.
    if (Brush.WorldRadius < Brush.WorldSizeRange.X)
        Brush.WorldRadius = float(Brush.WorldSizeRange.X + 0.2 * Span);
    else if (Brush.WorldRadius > Brush.WorldSizeRange.Y)
        Brush.WorldRadius = float(Brush.WorldSizeRange.X + 0.8 * Span);
    UpdateBrushDisplay();

    ResizeClutchMechanic = NewObject<URightClickDragClutchMechanic>(this);
    ResizeClutchMechanic->Setup(this, &FInputDeviceState::IsShiftKeyDown);
    // A drag delta of 100 changes the adaptive size by 0.1, the same as one press of a size key.
    ResizeClutchMechanic->OnClutchDragDelta = [this](float Delta) { ChangeBrushSize(0.001f * Delta); };

    ExpandClutchMechanic = NewObject<URightClickDragClutchMechanic>(this);
    ExpandClutchMechanic->Setup(this, &FInputDeviceState::IsCtrlKeyDown);
    // Without a selection there is no border to measure from, so the drag is refused at the start.
    ExpandClutchMechanic->CanBeginClutchDrag = [this]() { return HasSelection(); };
    ExpandClutchMechanic->OnClutchDragStateChange = [this](bool bEnded) { OnExpandDragStateChange(bEnded); };
    ExpandClutchMechanic->OnClutchDragDelta = [this](float Delta) {
        // The amount adds up over the drag and may go negative, which shrinks the selection; the
        // start of each drag sets it back to 0.
        ExpandAmount += 0.001 * Delta;
        UpdateExpandPreview();
    };

    PolyLassoMechanic = NewObject<UPolyLassoMarqueeMechanic>(this);
    PolyLassoMechanic->Setup(this);
    PolyLassoMechanic->SpacingTolerance = 10.0f;
    PolyLassoMechanic->LineThickness = 3.0f;
    PolyLassoMechanic->OnDrawPolyLassoFinished.AddLambda([this](const FCameraPolyLasso& Lasso) { OnLassoFinished(Lasso); });

    if (TargetSO)
        TargetSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
            UE::Geometry::FMeshNormals Normals(&Mesh);
            Normals.ComputeVertexNormals(true, true);
            // Computed once per tool session and indexed by vertex ID. Stamps and the expansion
            // check the array's size against the mesh before they use it, as the mesh can gain
            // vertices later.
            VertexNormals = Normals.GetNormals();
        });
    // The stamp methods dereference BrushROI without a check, so it must exist before the first
    // stamp.
    BrushROI = std::make_shared<FQKBrushROI>();
}

void UQKMeshSelectionTool::Shutdown(EToolShutdownType ShutdownType)
{
    UInteractiveTool::Shutdown(ShutdownType);
    // Pairs with RestoreProperties in Setup, so the next session starts from these settings.
    Settings->SaveProperties(this);
    if (BrushIndicatorMesh)
    {
        // Takes the ball out of the world before the reference to it is dropped.
        BrushIndicatorMesh->Disconnect();
        BrushIndicatorMesh = nullptr;
    }
    if (UInteractiveGizmoManager* Gizmos = GetToolManager() ? GetToolManager()->GetPairedGizmoManager() : nullptr)
    {
        // The gizmos go first and their type after them, the reverse of the order in Setup.
        Gizmos->DestroyAllGizmosByOwner(this);
        Gizmos->DeregisterGizmoType(IndicatorGizmoType);
    }
    // The indicator was destroyed with the other gizmos, so the pointer must not outlive this
    // point.
    BrushIndicator = nullptr;
}

// ---- Display --------------------------------------------------------------------------------------

void UQKMeshSelectionTool::UpdateBrushDisplay()
{
    // The sphere brush shows the ball; the unwrap and lasso modes show the indicator's circle.
    const bool bSphere = Settings->BrushType == EQKMeshSelectionBrushMode::Sphere;
    if (BrushIndicator)
    {
        BrushIndicator->bDrawIndicatorLines = true;
        BrushIndicator->bDrawRadiusCircle = true;
        BrushIndicator->bDrawSecondaryLines = false;
        BrushIndicator->bVisible = !bSphere;
    }
    if (BrushIndicatorMesh)
        BrushIndicatorMesh->SetVisible(bSphere);
}

void UQKMeshSelectionTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    // A size of 0 hides both the ball and the circle, and Render draws a point in their place.
    // This runs every tick and so overrides the visibility set by UpdateBrushDisplay.
    const bool bHidden = Settings->BrushSize.AdaptiveSize <= 0.0f;
    const bool bSphere = Settings->BrushType == EQKMeshSelectionBrushMode::Sphere;
    if (BrushIndicator)
    {
        BrushIndicator->bVisible = !bHidden && !bSphere;
        // Updated even while hidden, so the indicator is in the right place when it appears again.
        BrushIndicator->Update(float(GetBrushRadius()), BrushFrame.ToFTransform(), 1.0f);
    }
    if (BrushIndicatorMesh)
        BrushIndicatorMesh->SetVisible(!bHidden && bSphere);
}

void UQKMeshSelectionTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (!RenderAPI)
        return;
    // Kept because stamps and the lasso run outside rendering and have no render interface to ask.
    CameraState = RenderAPI->GetCameraState();
    // The facing tests compare against centroids and normals in the target's space, so the eye is
    // converted once per frame here.
    if (TargetSO)
        LocalEyePosition = ToLocal(CameraState.Position);
    FPrimitiveDrawInterface* PDI = RenderAPI->GetPrimitiveDrawInterface();
    // Marks the brush position at size 0, where GetBrushRadius still returns a quarter of the
    // range's minimum.
    if (PDI && Settings->BrushSize.AdaptiveSize <= 0.0f)
        PDI->DrawPoint(BrushFrame.Origin, BrushColor, 10.0f, SDPG_Foreground);
}

void UQKMeshSelectionTool::DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
{
    if (!PolyLassoMechanic)
        return;
    // Red goes with Ctrl, which without Shift makes the finished lasso remove triangles; green is
    // used for adding and replacing.
    PolyLassoMechanic->LineColor = bCtrlDown ? FLinearColor(1, 0, 0, 1) : FLinearColor(0, 1, 0, 1);
    PolyLassoMechanic->DrawHUD(Canvas, RenderAPI);
}

// ---- Brush size and mode --------------------------------------------------------------------------

double UQKMeshSelectionTool::GetBrushRadius() const
{
    const FBrushToolRadius& Brush = Settings->BrushSize;
    if (Brush.SizeType == EBrushToolSizeType::World)
        return Brush.WorldRadius;
    const double Min = Brush.WorldSizeRange.X;
    const double Max = Brush.WorldSizeRange.Y;
    // An inverted range has no usable size; the expansion's step treats it the same way and
    // becomes 0.
    if (Min > Max)
        return 0.0;
    const double T = std::max(double(Brush.AdaptiveSize), 0.0);
    // Quadratic up to 0.5 for fine control of small brushes, then linear; both parts give 0.25 at
    // 0.5, so the size does not jump. With a range of 1 to 60, sizes 0.5, 1 and 2 give radii of
    // about 3.9, 15 and 37.1.
    const double Curve = T <= 0.5 ? T * T : 1.5 * T - 0.5;
    return 0.25 * (Min + (Max - Min) * Curve);
}

void UQKMeshSelectionTool::ChangeBrushSize(float Delta)
{
    // The lower limit of 0 is a real state, the one that hides the brush. The upper limit of 2
    // takes the curve to 2.5, beyond the range's maximum before the final quarter is applied.
    Settings->BrushSize.AdaptiveSize = std::clamp(Settings->BrushSize.AdaptiveSize + Delta, 0.0f, 2.0f);
}

void UQKMeshSelectionTool::CycleBrushMode()
{
    // The 3 counts the modes before LAST_SELECTION_MODE, so Lasso wraps round to Sphere. A new
    // mode needs a new count here.
    Settings->BrushType = EQKMeshSelectionBrushMode((int32(Settings->BrushType) + 1) % 3);
    UpdateBrushDisplay();
}

void UQKMeshSelectionTool::ResetSettingsToDefaults()
{
    // BrushSize is left out as a whole because it holds the range that Setup fitted to the target.
    // Only its adaptive size is then set by hand.
    const std::unordered_set<FName> Excluded{FName("BrushSize")};
    ZV::ResetPropertySetToDefaults(Settings.Get(), &Excluded);
    Settings->BrushSize.AdaptiveSize = 0.3f;
    UpdateBrushDisplay();
}

// ---- Actions --------------------------------------------------------------------------------------

void UQKMeshSelectionTool::RegisterActions(FInteractiveToolActionSet& ActionSet)
{
    using namespace EModifierKey;
    const auto Add = [&](int32 ID, const char* Name, const FKey& Key, EModifierKey::Type Modifiers, const FText& Label,
                         const FText& Tooltip, std::function<void()> Run) {
        // Puts the arguments into the order RegisterAction expects, with the key and its modifiers
        // last before the callback.
        ActionSet.RegisterAction(this, ID, Name, Label, Tooltip, Modifiers, Key, std::move(Run));
    };
    Add(19999, "SuperQ", EKeys::Q, None, LOCTEXT("SuperQ", "Cycle Selection Mode"),
        LOCTEXT("SuperQTooltip", "Cycle through Selection Modes"), [this]() { CycleBrushMode(); });
    Add(10110, "SelectAll", EKeys::A, Control, LOCTEXT("SelectAll", "Select All"), LOCTEXT("SelectAllTooltip", "Select All"),
        [this]() { SelectAll(); });
    Add(10100, "Invert", EKeys::I, None, LOCTEXT("Invert", "Invert"), LOCTEXT("InvertTooltip", "Invert Selection"),
        [this]() { InvertSelection(); });
    Add(10111, "ExpandConnected", EKeys::E, None, LOCTEXT("ExpandConnected", "Expand (Connected)"),
        LOCTEXT("ExpandConnectedTooltip", "Expand Selection (Connected)"), [this]() { ExpandConnected(); });
    Add(10101, "InvertConnected", EKeys::I, Shift, LOCTEXT("InvertConnected", "Invert (Connected)"),
        LOCTEXT("InvertConnectedTooltip", "Invert Selection (Connected)"), [this]() { InvertConnected(); });
    Add(11100, "ExpandToGroups", EKeys::G, None, LOCTEXT("ExpandToGroups", "Expand To Groups"),
        LOCTEXT("ExpandToGroupsTooltip", "Expand selection to include all connected triangle groups"),
        [this]() { ExpandToGroups(); });
    Add(10120, "Grow", FKey("Period"), Shift, LOCTEXT("Grow", "Grow"), LOCTEXT("GrowTooltip", "Grow Selection to adjacent One-Rings"),
        [this]() { GrowSelection(); });
    Add(10121, "Shrink", FKey("Comma"), Shift, LOCTEXT("Shrink", "Shrink"),
        LOCTEXT("ShrinkTooltip", "Shrink Selection to adjacent One-Rings"), [this]() { ShrinkSelection(); });
    Add(10130, "Optimize", EKeys::O, None, LOCTEXT("Optimize", "Optimize"),
        LOCTEXT("OptimizeTooltip", "Optimize Selection boundary to remove ear/fin triangles"), [this]() { OptimizeSelection(); });
    const FText DeleteLabel = LOCTEXT("Delete", "Delete");
    const FText DeleteTooltip = LOCTEXT("DeleteTooltip", "Delete selected triangles");
    // Each action holds one key, so the three delete keys need three registrations, each with its
    // own ID and name, for the same command.
    Add(11000, "Edits|Delete", EKeys::Delete, None, DeleteLabel, DeleteTooltip, [this]() { DeleteSelectedTriangles(); });
    Add(11001, "Edits|Delete2", EKeys::BackSpace, None, DeleteLabel, DeleteTooltip, [this]() { DeleteSelectedTriangles(); });
    Add(11002, "Edits|Delete3", EKeys::X, None, DeleteLabel, DeleteTooltip, [this]() { DeleteSelectedTriangles(); });
    Add(11101, "Edits|NewGroups", EKeys::G, Control, LOCTEXT("NewGroups", "New Groups"),
        LOCTEXT("NewGroupsTooltip", "Assign New Groups to selected regions"), [this]() { AssignNewGroups(); });
    Add(11102, "Edits|ClearGroups", EKeys::G, Control | Shift, LOCTEXT("ClearGroups", "Clear Groups"),
        LOCTEXT("ClearGroupsTooltip", "Clear Groups on selected triangles"), [this]() { ClearGroups(); });

    const FText Increase = LOCTEXT("TriSelectIncreaseSize", "Increase Size");
    const FText IncreaseTooltip = LOCTEXT("TriSelectIncreaseSizeTooltip", "Increase Brush Size");
    const FText Decrease = LOCTEXT("TriSelectDecreaseSize", "Decrease Size");
    const FText DecreaseTooltip = LOCTEXT("TriSelectDecreaseSizeTooltip", "Decrease Brush Size");
    // The plain keys step by 0.1 and the Shift variants below by 0.025, so four small steps equal
    // one large one.
    Add(10050, "Brush|TriSelectIncreaseSize", EKeys::D, None, Increase, IncreaseTooltip, [this]() { ChangeBrushSize(0.1f); });
    Add(10051, "Brush|TriSelectIncreaseSize2", EKeys::RightBracket, None, Increase, IncreaseTooltip, [this]() { ChangeBrushSize(0.1f); });
    Add(10052, "Brush|TriSelectIncreaseSizeSmall", EKeys::D, Shift, Increase, IncreaseTooltip, [this]() { ChangeBrushSize(0.025f); });
    Add(10053, "Brush|TriSelectIncreaseSize2Small", EKeys::RightBracket, Shift, Increase, IncreaseTooltip,
        [this]() { ChangeBrushSize(0.025f); });
    // The clamp in ChangeBrushSize ends the steps at 0: from 0.25, three presses give 0.15, 0.05
    // and then 0.
    Add(10060, "Brush|TriSelectDecreaseSize", EKeys::S, None, Decrease, DecreaseTooltip, [this]() { ChangeBrushSize(-0.1f); });
    Add(10061, "Brush|TriSelectDecreaseSize2", EKeys::LeftBracket, None, Decrease, DecreaseTooltip, [this]() { ChangeBrushSize(-0.1f); });
    Add(10062, "Brush|TriSelectDecreaseSizeSmall", EKeys::S, Shift, Decrease, DecreaseTooltip, [this]() { ChangeBrushSize(-0.025f); });
    Add(10063, "Brush|TriSelectDecreaseSize2Small", EKeys::LeftBracket, Shift, Decrease, DecreaseTooltip,
        [this]() { ChangeBrushSize(-0.025f); });
}

// ---- Commands -------------------------------------------------------------------------------------

bool UQKMeshSelectionTool::HasSelection() const { return TargetSO && TargetSO->HasElementSelection(); }
void UQKMeshSelectionTool::ClearSelection() { Edits::ClearSelection(TargetSO.Get()); }
void UQKMeshSelectionTool::SelectAll() { Edits::SelectAll(TargetSO.Get()); }
void UQKMeshSelectionTool::InvertSelection() { Edits::InvertSelection(TargetSO.Get()); }
// The flag selects between the two connected edits: false expands to the connected triangles,
// true, as in InvertConnected, inverts within them.
void UQKMeshSelectionTool::ExpandConnected() { Edits::InvertOrExpandConnected(TargetSO.Get(), false); }
void UQKMeshSelectionTool::ExpandToGroups() { Edits::ExpandToGroups(TargetSO.Get(), -1, false); }
void UQKMeshSelectionTool::InvertConnected() { Edits::InvertOrExpandConnected(TargetSO.Get(), true); }
// Growing and shrinking are one edit with a direction flag, true for growing.
void UQKMeshSelectionTool::GrowSelection() { Edits::GrowOrShrinkSelection(TargetSO.Get(), true); }
void UQKMeshSelectionTool::ShrinkSelection() { Edits::GrowOrShrinkSelection(TargetSO.Get(), false); }
void UQKMeshSelectionTool::SelectLargest(bool bByArea) { Edits::SelectLargest(TargetSO.Get(), bByArea); }
void UQKMeshSelectionTool::OptimizeSelection() { Edits::OptimizeSelection(TargetSO.Get(), false); }
void UQKMeshSelectionTool::DeleteSelectedTriangles() { Edits::DeleteSelectedTriangles(TargetSO.Get()); }
void UQKMeshSelectionTool::DisconnectTriangles() { Edits::DisconnectTriangles(TargetSO.Get()); }
void UQKMeshSelectionTool::SeparateTriangles() { Edits::SeparateTriangles(TargetSO.Get()); }
// Both group commands go through SetGroups: -1 asks for new groups, while ClearGroups passes group
// 0.
void UQKMeshSelectionTool::AssignNewGroups() { Edits::SetGroups(TargetSO.Get(), -1, true); }
void UQKMeshSelectionTool::ClearGroups() { Edits::SetGroups(TargetSO.Get(), 0, true); }

// ---- Builder --------------------------------------------------------------------------------------

bool UQKMeshSelectionToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    // Uses the same query as BuildTool, so the tool is offered only when there is a single mesh it
    // could be built for.
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

UInteractiveTool* UQKMeshSelectionToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    UDynamicMeshSO* Target = QK::GetSingleSelectedMeshSO();
    // The selection is looked up afresh here and may have changed since CanBuildTool, so a null
    // result means that no tool is built.
    if (!Target)
        return nullptr;
    auto* Tool = NewObject<UQKMeshSelectionTool>(SceneState.ToolManager);
    // Has to be set before Setup runs, because the world of the ball, the brush range and the
    // vertex normals are all taken from the target there and only once.
    Tool->TargetSO = Target;
    return Tool;
}

#undef LOCTEXT_NAMESPACE
