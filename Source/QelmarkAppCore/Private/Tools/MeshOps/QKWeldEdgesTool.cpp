// The "Weld" tool: previews computed in parallel, one per target, and the accept that writes the
// changed ones.

#include "Tools/MeshOps/QKWeldEdgesTool.h"

#include "Changes/MeshReplacementChange.h"
#include "Engine/World.h"
#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "Operations/MergeCoincidentMeshEdges.h"
#include "Operations/ResolveMeshTJunctions.h"
#include "PreviewMesh.h"
#include "Tools/MeshOps/QKTargetPreviews.h"
#include "Tools/QKToolTargets.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

#include <cmath>

// Closes open seams in the selected meshes by merging coincident boundary edges, optionally after
// splitting edges at T-junctions. Previews are recomputed on the tick after a setting changes;
// each run starts again from the untouched target, so results do not build up. TargetChanged marks
// the targets whose mesh really changed, and the accept writes just those back, with a full before
// and after copy for undo. Targets, previews and flags share one index.
BEGIN_OBJECT_CLASS(UQKWeldEdgesToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(bResolveTJunctions, CPF_Edit)
    OBJECT_PROPERTY(bOnlyUnique, CPF_Edit)
    OBJECT_PROPERTY(ToleranceScale, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKWeldEdgesTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(TargetMeshes)
    OBJECT_PROPERTY(TargetPreviews)
    OBJECT_PROPERTY(TargetBoundaries)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKWeldEdgesToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKWeldEdgesTool"

using UE::Geometry::FDynamicMesh3;

namespace
{
// An edge with one triangle counts as open. Merging two such edges makes one interior edge, so a
// single weld lowers the count by 2.
int32 CountBoundaryEdges(const FDynamicMesh3& Mesh)
{
    int32 Count = 0;
    for (int32 EdgeID : Mesh.EdgeIndicesItr())
        Count += Mesh.IsBoundaryEdge(EdgeID) ? 1 : 0;
    return Count;
}
} // namespace

double UQKWeldEdgesTool::VertexTolerance(int32 ToleranceScale)
{
    // Each step above 1 doubles the tolerance: scale 1 gives the base, 2 twice, 4 eight times and
    // 25 about 16.8 million times the base. Values below 1 also give the base.
    return ToleranceScale > 1 ? BaseTolerance * std::ldexp(1.0, ToleranceScale - 1) : BaseTolerance;
}

void UQKWeldEdgesTool::Setup()
{
    AddModifierInputBehaviors(this);
    Settings = NewObject<UQKWeldEdgesToolSettings>(this);
    AddToolPropertySource(Settings.Get());
    // All three settings change the welded result, so each one has its own watch.
    Settings->WatchProperty<bool>(Settings->bResolveTJunctions, [this](bool) { QK::InvalidatePreviews(this); });
    Settings->WatchProperty<bool>(Settings->bOnlyUnique, [this](bool) { QK::InvalidatePreviews(this); });
    Settings->WatchProperty<int32>(Settings->ToleranceScale, [this](int32) { QK::InvalidatePreviews(this); });
    Settings->RestoreProperties(this);
    if (TargetMeshes.empty())
    {
        GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Cancel, true,
                                                        LOCTEXT("NoTargets", "No Target Meshes"));
        return;
    }
    CreatePreviews();
    bPreviewsValid = false;
}

void UQKWeldEdgesTool::CreatePreviews()
{
    QK::CreateTargetPreviews(this, TargetWorld.Get(), TargetMeshes, false, TargetPreviews, TargetBoundaries);
    // One flag per target, all 0, so an accept before the first computation writes nothing.
    TargetChanged.assign(TargetMeshes.size(), 0);
}

void UQKWeldEdgesTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    if (!bPreviewsValid)
        ComputePreviews();
}

void UQKWeldEdgesTool::ComputePreviews()
{
    QK::ComputeTargetPreviews([this](int32 Index) { return ComputeWeldPreview(Index); }, TargetPreviews, TargetBoundaries);
    bPreviewsValid = true;
}

// Called in parallel, one call per target; it works on a private copy of the mesh and writes only
// its own flag.
FDynamicMesh3 UQKWeldEdgesTool::ComputeWeldPreview(int32 Index)
{
    FDynamicMesh3 Mesh;
    TargetMeshes[size_t(Index)]->ProcessMesh([&](const FDynamicMesh3& Source) { Mesh = Source; });
    bool bChanged = false;
    if (Settings->bResolveTJunctions)
    {
        // Runs before the merge: splitting a long edge at a vertex lying on it gives the shorter
        // edges opposite something of equal length to pair with.
        UE::Geometry::FResolveMeshTJunctions Resolve(&Mesh);
        // The slider does not affect this step; only the merge below uses the scaled tolerance.
        Resolve.DistanceTolerance = BaseTolerance;
        bChanged = Resolve.Apply() && Resolve.NumSplitEdges > 0;
    }
    // Counted after the T-junction step, which can itself add boundary edges. Otherwise its splits
    // could hide a weld, such as two added edges against two removed by one merge.
    const int32 OpenBefore = CountBoundaryEdges(Mesh);
    UE::Geometry::FMergeCoincidentMeshEdges Merge(&Mesh);
    Merge.MergeVertexTolerance = VertexTolerance(Settings->ToleranceScale);
    Merge.MergeSearchTolerance = 0.0;
    Merge.OnlyUniquePairs = Settings->bOnlyUnique;
    // A successful Apply may have found nothing to merge, so the count decides. With 8 open edges
    // before and 6 after, the target is marked; with 8 and 8 it is not, unless edges were split
    // above.
    if (Merge.Apply() && CountBoundaryEdges(Mesh) != OpenBefore)
        bChanged = true;
    TargetChanged[size_t(Index)] = bChanged ? 1 : 0;
    return Mesh;
}

void UQKWeldEdgesTool::Shutdown(EToolShutdownType ShutdownType)
{
    Settings->SaveProperties(this);
    const bool bAnyChanged = std::find(TargetChanged.begin(), TargetChanged.end(), 1) != TargetChanged.end();
    if (ShutdownType == EToolShutdownType::Accept && bAnyChanged)
        CommitWelds();
    // The commit above reads the welded meshes from the previews, so they are released only now,
    // while the target list needed to show the objects again is still filled.
    QK::ReleaseTargetPreviews(TargetPreviews, TargetMeshes);
    TargetBoundaries.clear();
    TargetMeshes.clear();
    UInteractiveTool::Shutdown(ShutdownType);
}

void UQKWeldEdgesTool::CommitWelds()
{
    BeginUndoTransaction(LOCTEXT("Weld", "Weld Edges"));
    for (size_t Index = 0; Index < TargetMeshes.size(); ++Index)
    {
        // Unchanged targets get no undo entry and keep their element selection.
        if (!TargetChanged[Index])
            continue;
        UDynamicMeshSO* Target = TargetMeshes[Index].Get();
        // The selection refers to elements of the old mesh, which the weld may remove. It is
        // cleared before the edit and recorded first in the same transaction, so undo brings the
        // mesh back before the selection.
        if (Target->HasElementSelection())
            if (std::unique_ptr<FToolCommandChange> Cleared = Target->ClearElementSelection())
                AppendUndoChange(Target, std::move(Cleared), LOCTEXT("ClearSelection", "Clear Selection"), false);
        std::shared_ptr<FDynamicMesh3> Before, After;
        Target->EditMesh([&](FDynamicMesh3& Mesh) {
            // Copied inside the edit, just before the overwrite, so undo restores exactly the mesh
            // that was replaced.
            Before = std::make_shared<FDynamicMesh3>(Mesh);
            TargetPreviews[Index]->ProcessMesh([&](const FDynamicMesh3& Welded) { Mesh = Welded; });
            After = std::make_shared<FDynamicMesh3>(Mesh);
        });
        // The change is recorded against the mesh component, while the selection change above
        // belongs to the scene object.
        AppendUndoChange(Target->GetDynamicMeshComponent(), std::make_unique<FMeshReplacementChange>(Before, After),
                         LOCTEXT("Weld", "Weld Edges"), true);
    }
    EndUndoTransaction();
}

void UQKWeldEdgesTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(Settings.Get());
}

bool UQKWeldEdgesToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::ClassifyMeshSOSelection() != int32(QK::EMeshSOSelectionClass::NoTarget);
}

UInteractiveTool* UQKWeldEdgesToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKWeldEdgesTool>(SceneState.ToolManager);
    Tool->TargetWorld = SceneState.World;
    for (UDynamicMeshSO* Object : QK::GetSelectedMeshSOs())
        Tool->TargetMeshes.push_back(Object);
    return Tool;
}

#undef LOCTEXT_NAMESPACE
