// The segmentation tool's set-up and shut-down, its per-frame work, the working set and its undo
// record, the selection commands and the builder. Input and the overlay are in
// QKMeshSegmentToolInput.cpp, captures in QKMeshSegmentCapture.cpp, one-shot requests in
// QKMeshSegmentRequest.cpp, the mask mapping in QKMeshSegmentMaskMapping.cpp and the tracker
// sessions in QKMeshSegmentStream.cpp.

#include "Tools/Segmentation/QKMeshSegmentTool.h"

#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "MeshScene/DynamicMeshSO.h"
#include "PreviewMesh.h"
#include "Sam3CppSubsystem.h"
#include "Selections/MeshConnectedComponents.h"
#include "Tools/QKToolTargets.h"
#include "Tools/Selection/ZVMeshSelectionEdits.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>

// Edits a working set of triangle IDs for one mesh and turns it into the object's real selection
// only when the tool ends. Setup copies the object's selection into SelectedTriangles. The
// selection commands change that set, push it to the object through SyncSelectionToObject for
// display and record sorted before and after lists through EmitSelectionChange. Shutdown first
// restores the selection that Setup found, then applies the result as a single edit if the tool
// was accepted or completed. Render refreshes the camera state that the rest of the tool reads,
// and it starts new captures in the automatic stream. The builder must set TargetSO before Setup
// runs, because Setup reads it.
IMPLEMENT_ENUM(EQKMeshSegmentMode, "QelmarkAppCore", Prompt, Bounds, StreamAuto, StreamManual)
IMPLEMENT_ENUM(EQKMeshSegmentDownsample, "QelmarkAppCore", None, Half, Quarter)
IMPLEMENT_ENUM(EQKStreamModel, "QelmarkAppCore", SAM21_HieraTiny, SAM3, EdgeTAM)

BEGIN_OBJECT_CLASS(UQKMeshSegmentToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(MainMode, CPF_Edit)
    OBJECT_PROPERTY(Prompt, CPF_Edit)
    OBJECT_PROPERTY(Downsample, CPF_Edit)
    OBJECT_PROPERTY(StreamModel, CPF_Edit)
    OBJECT_PROPERTY(bShowCapturePlane, CPF_Edit)
    OBJECT_PROPERTY(MinConfidence, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKMeshSegmentTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(TargetSO)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(CapturePlane)
    OBJECT_PROPERTY(CapturePlaneMaterial)
    OBJECT_PROPERTY(CapturePlaneMID)
    OBJECT_PROPERTY(CaptureTexture)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKMeshSegmentToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKMeshSegmentTool"

namespace
{
using UE::Geometry::FDynamicMesh3;

constexpr const char* CapturePlaneMaterialPath = "/Game/QelmContent/M_MaskedStamp_BaseColor.M_MaskedStamp_BaseColor";

bool IsStreamMode(EQKMeshSegmentMode Mode)
{
    return Mode == EQKMeshSegmentMode::StreamAuto || Mode == EQKMeshSegmentMode::StreamManual;
}

/** A unit vector stays as it is, a near-zero one becomes zero, others are normalised. */
FVector3d NormalizeOrZero(const FVector3d& V)
{
    const double LengthSquared = V.SizeSquared();
    if (LengthSquared == 1.0)
        return V;
    // The limit is on the squared length, so vectors shorter than 1e-4 become zero: a length of
    // 5e-5 squares to 2.5e-9. Without this a zero vector would be divided by zero and spread NaN
    // into the angle tests.
    if (LengthSquared < 1e-8)
        return FVector3d(0, 0, 0);
    return V / std::sqrt(LengthSquared);
}

// Expects unit or zero vectors. Rounding can push the dot product of two unit vectors just past 1,
// where acos returns NaN, hence the clamp. A zero vector gives a dot product of 0 and so reads as
// 90 degrees.
double AngleDegrees(const FVector3d& A, const FVector3d& B)
{
    return std::acos(std::clamp(A | B, -1.0, 1.0)) * 57.29577951308232;
}
} // namespace

// ---- Undo record ----------------------------------------------------------------------------------

void FQKMeshSegment_SelectionChange::Apply(UObject* Object)
{
    // Undo and redo go through SetSelection, which emits no record of its own, so replaying a step
    // does not create another one.
    if (auto* Tool = Cast<UQKMeshSegmentTool>(Object); Tool && !HasExpired(Object))
        Tool->SetSelection(After);
}

void FQKMeshSegment_SelectionChange::Revert(UObject* Object)
{
    if (auto* Tool = Cast<UQKMeshSegmentTool>(Object); Tool && !HasExpired(Object))
        Tool->SetSelection(Before);
}

bool FQKMeshSegment_SelectionChange::HasExpired(UObject* Object) const
{
    // The record edits the working set of one tool run; after that run there is nothing to edit,
    // and keeping the record alive would leave undo steps that do nothing.
    const auto* Tool = Cast<UQKMeshSegmentTool>(Object);
    return !IsValid(Tool) || Tool->HasShutDown() || !IsValid(Tool->TargetSO.Get());
}

// ---- Set-up and shut-down -------------------------------------------------------------------------

UQKMeshSegmentTool::UQKMeshSegmentTool() { SetToolDisplayName(LOCTEXT("ToolName", "Mesh Segment")); }

void UQKMeshSegmentTool::Setup()
{
    AddModifierInputBehaviors(this);

    Settings = NewObject<UQKMeshSegmentToolSettings>(this);
    AddToolPropertySource(Settings.Get());
    Settings->RestoreProperties(this);
    Settings->WatchProperty<EQKMeshSegmentMode>(Settings->MainMode, [this](EQKMeshSegmentMode Mode) { OnMainModeChanged(Mode); });
    Settings->WatchProperty<bool>(Settings->bShowCapturePlane, [this](bool) { UpdateCapturePlaneVisibility(); });

    CapturePlaneMaterial = LoadObject<UMaterialInterface>(nullptr, CapturePlaneMaterialPath);

    // Without a target the settings, watchers and material are still in place; only the selection
    // part is skipped.
    if (!TargetSO)
        return;
    TargetSO->EnableElementSelection();
    // InitialSelection stays untouched for the whole run, so that Shutdown can restore it and
    // compare the result with it.
    TargetSO->GetSelectedTriangles(InitialSelection);
    SelectedTriangles.reserve(InitialSelection.size());
    SelectedTriangles.insert(InitialSelection.begin(), InitialSelection.end());
    ResizeElementSampleArrays();
}

void UQKMeshSegmentTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (Settings)
        Settings->SaveProperties(this);
    CaptureCounter = -1;
    PendingCapture = nullptr;
    if (USam3CppSubsystem* Service = USam3CppSubsystem::Get())
    {
        // -1 means that no session was opened. An open session is ended before the model is asked
        // to unload.
        if (SessionId != -1)
            Service->EndSession(SessionId);
        Service->RequestUnloadModel();
    }
    SessionId = -1;
    bStreamActive = bStreamBusy = false;

    if (TargetSO)
    {
        // The result is moved out first, because the object's selection is about to be rewritten
        // and the working set is finished with.
        const std::unordered_set<int32> Result = std::move(SelectedTriangles);
        SelectedTriangles.clear();
        TargetSO->EnableElementSelection();
        (void)TargetSO->ClearElementSelection();
        // Puts back what Setup found. A cancel therefore leaves the object as it was, and a commit
        // starts from that state instead of from the tool's live display.
        if (!InitialSelection.empty())
            TargetSO->ModifyTriangleSelectionFromList(InitialSelection, false);
        const bool bCommit = ShutdownType == EToolShutdownType::Accept || ShutdownType == EToolShutdownType::Completed;
        // Equal sizes plus every initial ID present in the result means equal sets, provided the
        // initial list has no repeats. Going from {1,2,3} to {1,2,4} keeps the size, but 3 is
        // missing, so it counts as a change. An unchanged set applies no edit.
        const bool bChanged = Result.size() != InitialSelection.size() ||
                              std::any_of(InitialSelection.begin(), InitialSelection.end(),
                                          [&](int32 ID) { return !Result.count(ID); });
        if (bCommit && bChanged)
            ZV::MeshSelectionEdits::ApplyTriangleSelection(TargetSO.Get(), Result, ZV::MeshSelectionEdits::ESelectionMode::Replace,
                                                           LOCTEXT("MeshSegmentSelection", "Mesh Segment Selection"));
    }
    if (CapturePlane)
    {
        CapturePlane->Disconnect();
        CapturePlane = nullptr;
    }
    CapturePlaneMID = nullptr;
    CaptureTexture = nullptr;
    CapturePlaneMaterial = nullptr;
    bShutDown = true;
    UInteractiveTool::Shutdown(ShutdownType);
}

void UQKMeshSegmentTool::ResetSettingsToDefaults()
{
    if (Settings)
        ZV::ResetPropertySetToDefaults(Settings.Get());
}

// ---- Per-frame work -------------------------------------------------------------------------------

FVector3d UQKMeshSegmentTool::GetCameraForward() const { return NormalizeOrZero(CameraState.Forward()); }

void UQKMeshSegmentTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (RenderAPI)
    {
        CameraState = RenderAPI->GetCameraState();
        CurrentView.InitializeFromRenderAPI(RenderAPI);
        bViewValid = CurrentView.IsValid();
    }
    // The plane follows the camera only while it is shown and no capture is counting down, so it
    // keeps its place during a capture.
    if (CapturePlane && Settings && Settings->bShowCapturePlane && CaptureCounter < 0)
        UpdateCapturePlaneTransform();

    // The automatic stream captures a new frame once the camera has turned far from the last one.
    if (!Settings || Settings->MainMode != EQKMeshSegmentMode::StreamAuto || !bStreamActive || bStreamBusy || !bViewValid ||
        SessionId == -1)
        return;
    // A turn of 15 degrees waits and one of 25 captures. If the last direction is zero, the angle
    // comes out as 90 degrees and a capture is due at once.
    if (AngleDegrees(GetCameraForward(), NormalizeOrZero(LastCaptureDirection)) <= 20.0)
        return;
    USam3CppSubsystem* Service = USam3CppSubsystem::Get();
    // The ID kept here does not prove that the service still runs the session, so the service is
    // asked before a capture is added.
    if (Service && Service->IsSessionActive(SessionId))
        AddCapture();
}

// ---- Working set ----------------------------------------------------------------------------------

std::vector<int32> UQKMeshSegmentTool::GetSortedSelection() const
{
    // A hash set has no fixed order. Sorting makes equal sets give equal lists, which the Before
    // == After test in EmitSelectionChange relies on: {9,2,5} comes out as 2, 5, 9 each time.
    std::vector<int32> Sorted(SelectedTriangles.begin(), SelectedTriangles.end());
    std::sort(Sorted.begin(), Sorted.end());
    return Sorted;
}

// Replaces the whole working set and shows it, without emitting an undo record. Repeated IDs
// collapse into one.
void UQKMeshSegmentTool::SetSelection(const std::vector<int32>& Triangles)
{
    SelectedTriangles.clear();
    SelectedTriangles.reserve(Triangles.size());
    SelectedTriangles.insert(Triangles.begin(), Triangles.end());
    SyncSelectionToObject();
}

// Makes the object show exactly the working set by taking out everything it shows and then putting
// the set in. With {1,2} shown and {2,3} in the set, the first call removes 1 and 2 and the second
// adds 2 and 3.
void UQKMeshSegmentTool::SyncSelectionToObject()
{
    if (!TargetSO)
        return;
    std::vector<int32> Shown;
    if (TargetSO->GetSelectedTriangles(Shown) && !Shown.empty())
        TargetSO->ModifyTriangleSelectionFromList(Shown, true);
    if (!SelectedTriangles.empty())
        TargetSO->ModifyTriangleSelectionFromSet(SelectedTriangles, false);
}

void UQKMeshSegmentTool::EmitSelectionChange(std::vector<int32> Before, std::vector<int32> After, const FText& Description)
{
    // Callers have already changed the working set, so returning here loses only the undo step.
    // Stream modes record none, and a command that changed nothing leaves no empty step. Both
    // lists must be sorted for the comparison to mean anything.
    if (!Settings || IsStreamMode(Settings->MainMode) || Before == After || !GetToolManager())
        return;
    auto Change = std::make_unique<FQKMeshSegment_SelectionChange>();
    Change->Before = std::move(Before);
    Change->After = std::move(After);
    GetToolManager()->EmitObjectChange(this, std::move(Change), Description);
}

// ---- Selection commands ---------------------------------------------------------------------------

void UQKMeshSegmentTool::ClearSelection()
{
    if (CapturePlane)
        CapturePlane->SetVisible(false);
    // A negative mask count also hides the result line in the panel.
    LastMaskCount = LastDroppedMaskCount = -1;
    // Taken before the set is emptied. If it was empty already, both lists are equal and no record
    // is emitted.
    std::vector<int32> Before = GetSortedSelection();
    SelectedTriangles.clear();
    SyncSelectionToObject();
    EmitSelectionChange(std::move(Before), {}, LOCTEXT("ClearSelection", "Clear Selection"));
}

void UQKMeshSegmentTool::ClearMarkers()
{
    // The undo record holds only triangle lists, so clearing the markers cannot be undone.
    PositiveMarkers.clear();
    NegativeMarkers.clear();
}

// Groups the unselected triangles into connected components and adds the small ones that touch the
// selection. A component need not be enclosed: sharing a single edge with the selection is enough.
void UQKMeshSegmentTool::FillSmallHoles()
{
    if (!TargetSO || SelectedTriangles.empty())
        return;
    // Measured once, so regions accepted earlier do not raise the limit for later ones.
    const size_t SelectionSize = SelectedTriangles.size();
    std::vector<int32> Fill;
    TargetSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        std::vector<int32> Unselected;
        // MaxTriangleID is an exclusive bound and the IDs below it can have gaps, hence the
        // IsTriangle test.
        for (int32 T = 0; T < Mesh.MaxTriangleID(); ++T)
            if (Mesh.IsTriangle(T) && !SelectedTriangles.count(T))
                Unselected.push_back(T);
        UE::Geometry::FMeshConnectedComponents Components(&Mesh);
        Components.FindConnectedTriangles(Unselected);
        for (const auto& Component : Components)
        {
            // Keeps regions under a quarter of the selection without rounding from a division. For
            // 100 selected triangles, 24 passes because 96 < 100, while 25 gives 100 and is
            // skipped.
            if (Component.Indices.size() * 4 >= SelectionSize)
                continue;
            const bool bTouchesSelection = std::any_of(Component.Indices.begin(), Component.Indices.end(), [&](int32 T) {
                const auto Neighbours = Mesh.GetTriNeighbourTris(T);
                // A negative neighbour means that the edge lies on the mesh boundary.
                for (int32 Corner = 0; Corner < 3; ++Corner)
                    if (Neighbours[Corner] >= 0 && SelectedTriangles.count(Neighbours[Corner]))
                        return true;
                return false;
            });
            if (bTouchesSelection)
                Fill.insert(Fill.end(), Component.Indices.begin(), Component.Indices.end());
        }
    });
    if (Fill.empty())
        return;
    std::vector<int32> Before = GetSortedSelection();
    SelectedTriangles.insert(Fill.begin(), Fill.end());
    SyncSelectionToObject();
    EmitSelectionChange(std::move(Before), GetSortedSelection(), LOCTEXT("FillSmallHoles", "Fill Small Holes"));
}

void UQKMeshSegmentTool::FilterSelection()
{
    if (!TargetSO || SelectedTriangles.empty())
        return;
    // Serves both as the input to the component search and as the undo record's starting state, so
    // it must be taken before the set changes.
    std::vector<int32> Before = GetSortedSelection();
    TargetSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        UE::Geometry::FMeshConnectedComponents Components(&Mesh);
        Components.FindConnectedTriangles(Before);
        // With one component or none there is nothing to drop, but the optimising step below still
        // runs.
        if (Components.Num() <= 1)
            return;
        const auto& Largest = Components[Components.GetLargestIndexByCount()].Indices;
        SelectedTriangles = std::unordered_set<int32>(Largest.begin(), Largest.end());
    });
    SyncSelectionToObject();
    // This works on the object's own selection, not on the working set. The set therefore has to
    // be synced before the call and read back after it, or the two would differ.
    ZV::MeshSelectionEdits::OptimizeSelection(TargetSO.Get(), true);
    std::vector<int32> Shown;
    TargetSO->GetSelectedTriangles(Shown);
    SelectedTriangles = std::unordered_set<int32>(Shown.begin(), Shown.end());
    EmitSelectionChange(std::move(Before), GetSortedSelection(), LOCTEXT("FilterSelection", "Filter Selection"));
}

// A box or a waiting capture belongs to the old mode and is dropped. A running stream ends only
// when the new mode is not a stream mode, so switching between automatic and manual keeps it
// going.
void UQKMeshSegmentTool::OnMainModeChanged(EQKMeshSegmentMode NewMode)
{
    bHasBox = bDraggingBox = false;
    CancelPendingCapture();
    if (!IsStreamMode(NewMode) && (SessionId != -1 || bStreamActive || bStreamBusy))
        EndStream();
}

bool UQKMeshSegmentTool::IsBoxMode() const
{
    if (!Settings)
        return false;
    // In a stream mode the box only picks the start, so drawing one is allowed until the stream is
    // active. Prompt mode has no box.
    return Settings->MainMode == EQKMeshSegmentMode::Bounds || (IsStreamMode(Settings->MainMode) && !bStreamActive);
}

// ---- Builder --------------------------------------------------------------------------------------

bool UQKMeshSegmentToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

UInteractiveTool* UQKMeshSegmentToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    // Looked up again instead of relying on CanBuildTool, since the selection may have changed in
    // between; with no single mesh selected, no tool is made.
    UDynamicMeshSO* Target = QK::GetSingleSelectedMeshSO();
    if (!Target)
        return nullptr;
    auto* Tool = NewObject<UQKMeshSegmentTool>(SceneState.ToolManager);
    Tool->TargetWorld = SceneState.World;
    Tool->TargetSO = Target;
    return Tool;
}

#undef LOCTEXT_NAMESPACE
