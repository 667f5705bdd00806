// The "Label" tool: set-up, input, the tick's three stages and the accept.

#include "Tools/Label/QKMeshLabelTool.h"

#include "Changes/MeshReplacementChange.h"
#include "Components/Text3DComponent.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "Engine/World.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "GameFramework/Actor.h"
#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "PreviewMesh.h"
#include "Tools/Common/RightClickDragClutchMechanic.h"
#include "Tools/QKToolTargets.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_map>

// Puts a text label onto a mesh: clicks choose the spot, a hidden text component supplies glyph
// outlines, and a patch carrying the glyphs stands in for the triangles beneath them. Input
// handlers and property watches mostly raise flags, which OnTick works off in the order text,
// placement, label mesh. New outlines come back through OnTextGenerated, which asks for a
// placement, and a placement in turn asks for a new label mesh. The target itself stays hidden and
// unedited until Shutdown, which on accept swaps the region for the patch, welds the border and
// records one undo step.
IMPLEMENT_ENUM(EQKMeshLabelOffsetMode, "QelmarkAppCore", Wrapped, Fixed)

BEGIN_OBJECT_CLASS(UQKMeshLabelToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(Text, CPF_Edit)
    OBJECT_PROPERTY(CharHeight, CPF_Edit)
    OBJECT_PROPERTY(Rotation, CPF_Edit)
    OBJECT_PROPERTY(Height, CPF_Edit)
    OBJECT_PROPERTY(OffsetMode, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKMeshLabelTool, "QelmarkAppCore")
    OBJECT_PROPERTY(ResizeClutchMechanic)
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(TargetMeshSO)
    OBJECT_PROPERTY(TargetPreviewMesh)
    OBJECT_PROPERTY(TextPreviewMesh)
    OBJECT_PROPERTY(TextComponentActor)
    OBJECT_PROPERTY(TextComponent)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKMeshLabelToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKMeshLabelTool"

using UE::Geometry::FDynamicMesh3;

namespace
{
// Counts the lines that hold something other than spaces, tabs or carriage returns, so "Top\n
// \nBase" gives 2. The tool multiplies the count by CharHeight to get the text's maximum height:
// two lines at 1.5 allow 3.0.
int32 CountNonEmptyLines(const FString& Text)
{
    std::istringstream Lines{std::string(Text)};
    int32 Count = 0;
    for (std::string Line; std::getline(Lines, Line);)
        Count += Line.find_first_not_of(" \t\r") != std::string::npos ? 1 : 0;
    return Count;
}

/** A rotation of Degrees about Axis (degrees × π/360 is the half angle the quaternion is built from). */
FQuat TurnAbout(const FVector& Axis, double Degrees)
{
    // The constant is π/180, because this constructor takes the full angle in radians and halves
    // it itself: 90 degrees go in as about 1.5708.
    return FQuat(Axis.GetSafeNormal(), Degrees * 0.017453292519943295);
}
} // namespace

// Needs TargetWorld and TargetMeshSO, which the builder sets beforehand. Without a target nothing
// is created, and Shutdown makes the same test before touching any of it.
void UQKMeshLabelTool::Setup()
{
    if (!TargetMeshSO)
        return;
    AddModifierInputBehaviors(this);
    ResizeClutchMechanic = NewObject<URightClickDragClutchMechanic>(this);
    // The clutch asks its key test at the press and at every drag step, so the test also keeps the
    // tool's own Shift and Ctrl flags current for the resize handler.
    ResizeClutchMechanic->Setup(this, [this](const FInputDeviceState& Input) {
        bShiftDown = FInputDeviceState::IsShiftKeyDown(Input);
        bCtrlDown = FInputDeviceState::IsCtrlKeyDown(Input);
        return bShiftDown || bCtrlDown;
    });
    ResizeClutchMechanic->OnClutchDragDelta2D = [this](float X, float Y) { OnClutchDragDelta2D(X, Y); };

    Settings = NewObject<UQKMeshLabelToolSettings>(this);
    AddToolPropertySource(Settings.Get());
    Settings->WatchProperty<FString>(Settings->Text, [this](FString) { bTextChanged = true; });
    Settings->WatchProperty<float>(Settings->CharHeight, [this](float) {
        // The watches are registered before the text component exists, hence the test.
        if (TextComponent)
            TextComponent->SetMaxHeight(float(NumTextLines) * Settings->CharHeight);
        RebuildTextMesh();
        bPlacementPending = true;
    });
    Settings->WatchProperty<float>(Settings->Rotation, [this](float) { bPlacementPending = true; });
    Settings->WatchProperty<EQKMeshLabelOffsetMode>(Settings->OffsetMode, [this](EQKMeshLabelOffsetMode) { bPlacementPending = true; });
    // Height moves only the raised glyphs, so the region is kept and just the label mesh is
    // rebuilt. Rotation and offset mode go through a full placement.
    Settings->WatchProperty<float>(Settings->Height, [this](float) { bLabelMeshPending = true; });
    Settings->RestoreProperties(this);
    // Takes the restored values as already seen, so the watches do not fire for them; the first
    // build is started by bTextChanged at the end of this method instead.
    Settings->SilentUpdateWatched();

    UMaterialInterface* Selection = UZVSceneSubsystem::GetInstance() ? ZV::GetSceneSelectedMaterial() : nullptr;
    TargetPreviewMesh = NewObject<UPreviewMesh>(this);
    TargetPreviewMesh->CreateInWorld(TargetWorld.Get(), TargetMeshSO->GetTransform());
    ConfigurePreviewMeshComponent(TargetPreviewMesh.Get(), true, true, false);
    TargetMeshSO->ProcessMesh([&](const FDynamicMesh3& Mesh) { TargetPreviewMesh->UpdatePreview(&Mesh); });
    // The region's triangles go into a separate buffer that is then hidden. This opens a hole in
    // the target's preview exactly where the patch preview is drawn, without editing the mesh.
    TargetPreviewMesh->EnableSecondaryTriangleBuffers(
        [this](const FDynamicMesh3*, int32 TriangleID) { return RegionTriangles.count(TriangleID) > 0; });
    TargetPreviewMesh->SetSecondaryBuffersVisibility(false);

    TextPreviewMesh = NewObject<UPreviewMesh>(this);
    TextPreviewMesh->CreateInWorld(TargetWorld.Get(), TargetMeshSO->GetTransform());
    ConfigurePreviewMeshComponent(TextPreviewMesh.Get(), true, true, false);
    // The glyph triangles get their own buffer so that they can show the material selected in the
    // scene while the base around them keeps the ordinary one.
    TextPreviewMesh->EnableSecondaryTriangleBuffers(
        [this](const FDynamicMesh3*, int32 TriangleID) { return TextTriangles.count(TriangleID) > 0; });
    if (Selection)
        TextPreviewMesh->SetSecondaryRenderMaterial(Selection);

    // The actor is hidden because its component serves as a source of outlines; what the user sees
    // is the patch preview.
    TextComponentActor = TargetWorld->SpawnActor<AActor>();
    TextComponent = NewObject<UText3DComponent>(TextComponentActor.Get());
    TextComponentActor->SetRootComponent(TextComponent.Get());
    TextComponent->RegisterComponent();
    // A placeholder: the first tick replaces it with the text from the settings.
    TextComponent->SetText("MyLabel");
    TextComponent->SetHasMaxHeight(true);
    TextComponent->SetMaxHeight(Settings->CharHeight);
    TextComponent->SetHorizontalAlignment(ETextGlyphAlignment::Center);
    TextComponentActor->SetActorHiddenInGame(true);
    TextComponent->OnTextGenerated.AddLambda([this]() { OnTextGenerated(); });

    bTextChanged = true;
    TargetMeshSO->SetVisible(false);
}

// Ends the wait begun in OnTick. The new outlines may have other bounds, so the region has to be
// chosen again, not just the label mesh.
void UQKMeshLabelTool::OnTextGenerated()
{
    bWaitingForText = false;
    RebuildTextMesh();
    bPlacementPending = true;
}

// Each stage runs at most once per tick however many events raised its flag, so a fast drag costs
// one rebuild per tick.
void UQKMeshLabelTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    if (!TextComponent)
        return;
    if (bTextChanged)
    {
        // While an earlier text is still being generated the whole tick ends here, later stages
        // included. bTextChanged stays set, so edits made meanwhile come down to one rebuild with
        // the newest text.
        if (bWaitingForText)
            return;
        NumTextLines = CountNonEmptyLines(Settings->Text);
        TextComponent->SetText(Settings->Text);
        TextComponent->SetMaxHeight(float(NumTextLines) * Settings->CharHeight);
        TextComponent->Rebuild();
        bTextChanged = false;
        bWaitingForText = true;
    }
    if (bPlacementPending)
    {
        UpdatePlacement();
        bPlacementPending = false;
    }
    // Tested after the placement, which raises this flag, so a moved label gets its new mesh
    // within the same tick.
    if (bLabelMeshPending)
    {
        UpdateLabelMesh();
        bLabelMeshPending = false;
    }
}

// Turns the component's outlines into TextPolygons, mirrored in x and centred on the origin, and
// stores their bounds for the region search. Changes nothing on the surface itself; callers raise
// bPlacementPending for that.
void UQKMeshLabelTool::RebuildTextMesh()
{
    TextPolygons.clear();
    if (!TextComponent)
        return;
    // The component sets text for a reader facing its +Z; seen on the surface from outside, its x
    // runs against the label frame's X, so x is mirrored into the plane.
    FVector2d Min(std::numeric_limits<double>::max(), std::numeric_limits<double>::max()), Max = -Min;
    // Each shape is taken by value, so the mirroring does not reach the component's own outlines.
    for (UE::Geometry::FPolygonWithHoles2d Shape : TextComponent->GetOutlines())
    {
        for (FVector2d& P : Shape.Outer)
        {
            P.X = -P.X;
            Min = FVector2d(std::min(Min.X, P.X), std::min(Min.Y, P.Y));
            Max = FVector2d(std::max(Max.X, P.X), std::max(Max.Y, P.Y));
        }
        // Holes are mirrored too but do not widen the bounds, since they lie within their outer
        // loop.
        for (std::vector<FVector2d>& Hole : Shape.Holes)
            for (FVector2d& P : Hole)
                P.X = -P.X;
        TextPolygons.push_back(std::move(Shape));
    }
    if (TextPolygons.empty())
    {
        // Without shapes Min and Max still hold their inverted start values, which
        // BuildLabelRegion rejects. Zero bounds keep a valid region, and the patch is then plain
        // base.
        TextBoundsMin = TextBoundsMax = FVector2d(0, 0);
        return;
    }
    // Moves the middle of the text to the origin, which is the clicked point in the label frame.
    // Bounds of (-4, 0) to (0, 2) have the centre (-2, 1) and become (-2, -1) to (2, 1).
    const FVector2d Centre = (Min + Max) * 0.5;
    for (UE::Geometry::FPolygonWithHoles2d& Shape : TextPolygons)
    {
        for (FVector2d& P : Shape.Outer)
            P -= Centre;
        for (std::vector<FVector2d>& Hole : Shape.Holes)
            for (FVector2d& P : Hole)
                P -= Centre;
    }
    TextBoundsMin = Min - Centre;
    TextBoundsMax = Max - Centre;
}

// Builds the label frame at the last hit and collects the region under the text. Does nothing
// until the target has been hit once.
void UQKMeshLabelTool::UpdatePlacement()
{
    if (!LastHit.bHit || !TargetMeshSO)
        return;
    const FTransform ToWorld = TargetMeshSO->GetTransform();
    const FVector Scale = ToWorld.GetScale3D();
    const bool bZeroScale = std::abs(Scale.X) < 1e-8 && std::abs(Scale.Y) < 1e-8 && std::abs(Scale.Z) < 1e-8;
    // The hit is in world space while the mesh and the frame are in the target's local space. A
    // scale of zero on all axes cannot be inverted, so identity stands in.
    const FTransform ToLocal = bZeroScale ? FTransform::Identity : ToWorld.Inverse();
    FVector Normal = ToLocal.TransformVector(LastHit.Normal).GetSafeNormal();
    if (Normal.IsNearlyZero())
        Normal = FVector(0, 0, 1);
    LabelFrame = UE::Geometry::FFrame3d(ToLocal.TransformPosition(LastHit.Position), Normal);
    // Turn the frame so its Y axis follows local up projected onto the surface, then by Rotation.
    const FVector Up = FVector(0, 0, 1) - Normal * (FVector(0, 0, 1) | Normal);
    // Where the surface faces straight along local Z the projected up vector vanishes and gives no
    // direction, so this turn is skipped.
    if (Up.SizeSquared() > 1e-12)
    {
        const FVector Y = LabelFrame.Y();
        const double Angle = std::atan2((Y ^ Up) | Normal, Y | Up.GetSafeNormal()) * 57.29577951308232;
        LabelFrame.Rotate(TurnAbout(Normal, Angle));
    }
    LabelFrame.Rotate(TurnAbout(Normal, Settings->Rotation));

    RegionTriangles.clear();
    // Keeps a strip of base around the text: a CharHeight of 2 widens the bounds by 0.2 on each
    // side.
    const double Margin = 0.1 * Settings->CharHeight;
    TargetPreviewMesh->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        Region = QK::BuildLabelRegion(Mesh, LabelFrame, LastHit.TriangleID, TextBoundsMin, TextBoundsMax, Margin);
    });
    // These ids come from the preview's copy but are removed from the target itself on accept, so
    // both meshes must number their triangles alike.
    RegionTriangles = Region.Triangles;
    TargetPreviewMesh->FastNotifySecondaryTrianglesChanged();
    bLabelMeshPending = true;
}

void UQKMeshLabelTool::UpdateLabelMesh()
{
    TextTriangles.clear();
    const QK::ELabelOffset Offset =
        Settings->OffsetMode == EQKMeshLabelOffsetMode::Wrapped ? QK::ELabelOffset::AlongSurfaceNormals : QK::ELabelOffset::AlongDirection;
    QK::FLabelPatch Patch = QK::BuildLabelPatch(Region, TextPolygons, Settings->Height, Offset, LabelFrame.Z());
    // Set before the preview is updated, because the buffer test given in Setup looks triangles up
    // in this set.
    TextTriangles = std::move(Patch.TextTriangles);
    SeamVertices = std::move(Patch.SeamVertices);
    TextPreviewMesh->UpdatePreview(std::move(Patch.Mesh));
    TextPreviewMesh->FastNotifySecondaryTrianglesChanged();
}

// Leaves HitOut untouched on a miss, so callers keep their previous hit.
bool UQKMeshLabelTool::HitTarget(const FInputDeviceRay& Ray, FLabelHit& HitOut) const
{
    FZVHitResult Hit;
    if (!TargetMeshSO || !TargetMeshSO->IntersectRay(Ray.WorldRay, Hit) || !Hit.bIsHit)
        return false;
    HitOut = FLabelHit{true, Hit.HitElementID, Hit.HitPoint, Hit.HitNormal};
    return true;
}

// Reports the distance to the target so the press can be weighed against other hits; a press
// beside the mesh does not start a drag.
FInputRayHit UQKMeshLabelTool::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    FZVHitResult Hit;
    if (TargetMeshSO && TargetMeshSO->IntersectRay(PressPos.WorldRay, Hit) && Hit.bIsHit)
        return FInputRayHit(Hit.HitDistance);
    return FInputRayHit();
}

void UQKMeshLabelTool::OnClickPress(const FInputDeviceRay& PressPos)
{
    FLabelHit Hit;
    if (HitTarget(PressPos, Hit))
    {
        LastHit = Hit;
        bPlacementPending = true;
    }
}

void UQKMeshLabelTool::OnClickDrag(const FInputDeviceRay& DragPos)
{
    // A drag is a row of presses: the label follows the pointer, and stays at its last spot while
    // the pointer is off the target.
    OnClickPress(DragPos);
}

void UQKMeshLabelTool::OnClutchDragDelta2D(float DeltaX, float DeltaY)
{
    // Both keys must be tested first, or Shift alone would claim the combination. A drag of (20,
    // -10) adds 0.3 to CharHeight or Height, but 1 degree to Rotation, which has no limits. The
    // property watches then schedule the rebuild.
    if (bShiftDown && bCtrlDown)
        Settings->CharHeight = std::clamp(Settings->CharHeight + (DeltaX - DeltaY) * 0.01f, 0.1f, 50.0f);
    else if (bShiftDown)
        Settings->Rotation += (DeltaX + DeltaY) * 0.1f;
    else if (bCtrlDown)
        Settings->Height = std::clamp(Settings->Height + (DeltaX - DeltaY) * 0.01f, -10.0f, 10.0f);
}

void UQKMeshLabelTool::RegisterActions(FInteractiveToolActionSet& ActionSet)
{
    ActionSet.RegisterAction(this, 10100, "SuperQ", LOCTEXT("SuperQ", "SuperQ"), LOCTEXT("SuperQTooltip", "Cycle Extrude Mode"),
                             EModifierKey::None, FKey("Q"), [this]() {
                                 Settings->OffsetMode = Settings->OffsetMode == EQKMeshLabelOffsetMode::Fixed
                                                            ? EQKMeshLabelOffsetMode::Wrapped
                                                            : EQKMeshLabelOffsetMode::Fixed;
                             });
}

void UQKMeshLabelTool::ResetSettingsToDefaults()
{
    // The typed text survives a reset; the other settings return to their defaults.
    static const std::unordered_set<FName> KeepText{FName("Text")};
    ZV::ResetPropertySetToDefaults(Settings.Get(), &KeepText);
}

void UQKMeshLabelTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (!TargetMeshSO)
        return;
    Settings->SaveProperties(this);
    // Must come before the previews are disconnected, since the commit reads the finished patch
    // out of TextPreviewMesh.
    if (ShutdownType == EToolShutdownType::Accept && CanAccept())
        CommitLabel();
    TargetPreviewMesh->Disconnect();
    TextPreviewMesh->Disconnect();
    if (TextComponentActor)
        TextComponentActor->Destroy();
    TextComponentActor = nullptr;
    TextComponent = nullptr;
    TargetMeshSO->SetVisible(true);
    UInteractiveTool::Shutdown(ShutdownType);
}

// Joins the appended patch to the hole by vertex pairs recorded when the patch was built, not by
// distance. Expects the region to be removed and the patch appended already.
void UQKMeshLabelTool::WeldSeam(FDynamicMesh3& Mesh, const UE::Geometry::FMeshIndexMappings& PatchMaps) const
{
    // Only the patch's border edges onto the hole's edges between the same target vertices: any
    // other open edge of the mesh, however close, stays as it was.
    std::unordered_map<int32, int32> TargetOf;
    // SeamVertices holds the patch's own vertex ids, and appending renumbered them, so they are
    // looked up through PatchMaps. Pairs whose target vertex went away with the region are
    // dropped.
    for (const auto& [PatchVertex, TargetVertex] : SeamVertices)
        if (const int32 Appended = PatchMaps.GetNewVertex(PatchVertex); Appended >= 0 && Mesh.IsVertex(TargetVertex))
            TargetOf[Appended] = TargetVertex;
    std::vector<std::pair<int32, int32>> Pairs;
    for (const auto& Entry : TargetOf)
        Mesh.EnumerateVertexEdges(Entry.first, [&, Appended = Entry.first, TargetVertex = Entry.second](int32 EdgeID) {
            if (!Mesh.IsBoundaryEdge(EdgeID))
                return;
            const UE::Geometry::FIndex2i Ends = Mesh.GetEdgeV(EdgeID);
            const int32 Other = Ends.A == Appended ? Ends.B : Ends.A;
            const auto Found = TargetOf.find(Other);
            // An edge is met from both of its ends; only the visit from the lower id counts, so
            // edge 120-121 is taken at 120 and skipped at 121.
            if (Other < Appended || Found == TargetOf.end())
                return;
            const int32 HoleEdge = Mesh.FindEdge(TargetVertex, Found->second);
            if (HoleEdge >= 0 && Mesh.IsBoundaryEdge(HoleEdge))
                Pairs.emplace_back(HoleEdge, EdgeID);
        });
    // Merging changes the edges around a vertex, so pairs are gathered first and merged
    // afterwards. Each is tested again because an earlier merge may have removed or closed one of
    // its edges. The hole's edge is the one kept.
    for (const auto& [HoleEdge, PatchEdge] : Pairs)
    {
        UE::Geometry::FMergeEdgesInfo Info;
        if (Mesh.IsEdge(HoleEdge) && Mesh.IsEdge(PatchEdge) && Mesh.IsBoundaryEdge(HoleEdge) && Mesh.IsBoundaryEdge(PatchEdge))
            Mesh.MergeEdges(HoleEdge, PatchEdge, Info);
    }
}

void UQKMeshLabelTool::CommitLabel()
{
    FDynamicMesh3 Patch;
    TextPreviewMesh->ProcessMesh([&](const FDynamicMesh3& Mesh) { Patch = Mesh; });
    auto Before = std::make_shared<FDynamicMesh3>();
    TargetMeshSO->ProcessMesh([&](const FDynamicMesh3& Mesh) { *Before = Mesh; });
    // The edits go to a copy, so Before stays as the state that undo returns to.
    FDynamicMesh3 Result = *Before;
    UE::Geometry::FDynamicMeshEditor Editor(&Result);
    // The flag also removes vertices left without triangles. Outline vertices still used by
    // neighbouring triangles remain, and WeldSeam relies on them.
    Editor.RemoveTriangles(std::vector<int32>(RegionTriangles.begin(), RegionTriangles.end()), true);
    if (Result.HasAttributes() && !Patch.HasAttributes())
        Patch.EnableAttributes();
    UE::Geometry::FMeshIndexMappings Maps;
    Editor.AppendMesh(&Patch, Maps);
    WeldSeam(Result, Maps);
    auto After = std::make_shared<FDynamicMesh3>(std::move(Result));
    TargetMeshSO->CopyMesh(*After);
    BeginUndoTransaction(LOCTEXT("ApplyResult", "Add 3D Text"));
    AppendUndoChange(TargetMeshSO->GetDynamicMeshComponent(), std::make_unique<FMeshReplacementChange>(Before, After),
                     LOCTEXT("ApplyResult", "Add 3D Text"), true);
    EndUndoTransaction();
}

bool UQKMeshLabelToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    // The tool works on a single mesh, so it is offered only when GetSingleSelectedMeshSO returns
    // one.
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

UInteractiveTool* UQKMeshLabelToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKMeshLabelTool>(SceneState.ToolManager);
    // World and target have to be in place before Setup runs, which gives up without a target.
    Tool->TargetWorld = SceneState.World;
    Tool->TargetMeshSO = QK::GetSingleSelectedMeshSO();
    return Tool;
}

#undef LOCTEXT_NAMESPACE
