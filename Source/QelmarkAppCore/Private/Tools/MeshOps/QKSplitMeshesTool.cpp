// The "Split" tool: previews computed in parallel, one per target, and the accept that turns each
// multi-piece preview into new objects.

#include "Tools/MeshOps/QKSplitMeshesTool.h"

#include "Drawing/MeshWireframeComponent.h"
#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/DynamicSubmesh3.h"
#include "Engine/World.h"
#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "MeshTransforms.h"
#include "Operations/SplitMeshIntoParts.h"
#include "PreviewMesh.h"
#include "Tools/Common/QKMaterialSets.h"
#include "Tools/MeshOps/QKTargetPreviews.h"
#include "Tools/QKToolTargets.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

// Splits each selected mesh into connected pieces or group regions, shows the result as a preview,
// and on accept turns the pieces into scene objects. The preview mesh carries the split to the
// accept: every triangle's group holds its part number, and TargetHasParts tells which targets
// were split. Targets, previews, boundary lines and flags are parallel lists that share one index.
// A settings change only invalidates the previews; the next tick recomputes them. Targets that
// form a single piece are left as they are.
IMPLEMENT_ENUM(EQKSplitMeshesMode, "QelmarkAppCore", ByComponent, ByGroup)
IMPLEMENT_ENUM(EQKSplitMeshesNewPivots, "QelmarkAppCore", FromSource, Center, Base)

BEGIN_OBJECT_CLASS(UQKSplitMeshesToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(SplitMode, CPF_Edit)
    OBJECT_PROPERTY(PivotMode, CPF_Edit)
    OBJECT_PROPERTY(bDeleteExisting, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKSplitMeshesTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(TargetMeshes)
    OBJECT_PROPERTY(TargetPreviews)
    OBJECT_PROPERTY(TargetBoundaries)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKSplitMeshesToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKSplitMeshesTool"

using UE::Geometry::FDynamicMesh3;

void UQKSplitMeshesTool::Setup()
{
    AddModifierInputBehaviors(this);
    Settings = NewObject<UQKSplitMeshesToolSettings>(this);
    AddToolPropertySource(Settings.Get());
    // Only the split mode shapes the preview. Pivots and deletion are read at accept time, so
    // changing them needs no recompute.
    Settings->WatchProperty<EQKSplitMeshesMode>(Settings->SplitMode, [this](EQKSplitMeshesMode) { QK::InvalidatePreviews(this); });
    Settings->RestoreProperties(this);
    if (TargetMeshes.empty())
    {
        GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Cancel, true,
                                                        LOCTEXT("NoTargets", "No Target Meshes"));
        // Without targets no previews are made and TargetHasParts stays empty, so the coming
        // shutdown has nothing to commit.
        return;
    }
    CreatePreviews();
    // Leaves the first computation to the first tick; until then the previews show the unsplit
    // meshes.
    bPreviewsValid = false;
}

void UQKSplitMeshesTool::CreatePreviews()
{
    QK::CreateTargetPreviews(this, TargetWorld.Get(), TargetMeshes, true, TargetPreviews, TargetBoundaries);
    // Sized before the parallel computation, which writes its elements by index and must not
    // resize the list. With all flags at 0, an accept before the first tick commits nothing.
    TargetHasParts.assign(TargetMeshes.size(), 0);
}

void UQKSplitMeshesTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    // Several setting changes between two ticks cost one recompute.
    if (!bPreviewsValid)
        ComputePreviews();
}

void UQKSplitMeshesTool::ComputePreviews()
{
    QK::ComputeTargetPreviews([this](int32 Index) { return ComputeSplitPreview(Index); }, TargetPreviews, TargetBoundaries);
    bPreviewsValid = true;
}

// Runs in parallel with the calls for other targets, so it may write only its own element of
// TargetHasParts and only read the settings. The returned mesh is either a plain copy of the
// source or the parts appended one after another, with their numbers as triangle groups.
FDynamicMesh3 UQKSplitMeshesTool::ComputeSplitPreview(int32 Index)
{
    FDynamicMesh3 Result;
    TargetHasParts[size_t(Index)] = 0;
    // By group, two triangles belong together only if they share an edge and a group, so one
    // connected shell painted with two groups gives two parts. By component, the shared edge is
    // enough.
    const UE::Geometry::EMeshPartConnection Connection = Settings->SplitMode == EQKSplitMeshesMode::ByGroup
                                                             ? UE::Geometry::EMeshPartConnection::SharedEdgeAndGroup
                                                             : UE::Geometry::EMeshPartConnection::SharedEdge;
    TargetMeshes[size_t(Index)]->ProcessMesh([&](const FDynamicMesh3& Source) {
        const std::vector<std::vector<int32_t>> Parts = UE::Geometry::FindMeshParts(Source, Connection);
        // A single part keeps its original groups. The flag stays 0, so the accept never mistakes
        // those groups for part numbers.
        if (Parts.size() == 1)
        {
            Result = Source;
            return;
        }
        // Groups always exist here: the accept separates the parts by group.
        UE::Geometry::EnableMatchingMeshLayout(Result, Source);
        Result.EnableTriangleGroups(0);
        UE::Geometry::FDynamicMeshEditor Editor(&Result);
        for (size_t Part = 0; Part < Parts.size(); ++Part)
        {
            UE::Geometry::FMeshIndexMappings Maps;
            // The maps start afresh for each part, so a vertex used by two parts is appended once
            // for each and the parts share no vertices in the result.
            Maps.Initialize(&Source);
            UE::Geometry::FDynamicMeshEditResult Appended;
            Editor.AppendTriangles(&Source, Parts[Part], Maps, Appended);
            // Overwrites the source's groups. With three parts the triangles end up in groups 0, 1
            // and 2, which SplitTarget reads back.
            for (int32_t TriangleID : Appended.NewTriangles)
                Result.SetTriangleGroup(TriangleID, int32_t(Part));
        }
        TargetHasParts[size_t(Index)] = 1;
    });
    return Result;
}

void UQKSplitMeshesTool::Shutdown(EToolShutdownType ShutdownType)
{
    Settings->SaveProperties(this);
    // Settings alone cannot tell whether there is anything to do; without this test an accept
    // would record an empty undo step and clear the selection.
    const bool bAnyParts = std::find(TargetHasParts.begin(), TargetHasParts.end(), 1) != TargetHasParts.end();
    if (ShutdownType == EToolShutdownType::Accept && bAnyParts)
        CommitParts();
    // Comes after the commit, which reads the split meshes from the previews, and before the
    // targets are cleared, because it makes them visible again.
    QK::ReleaseTargetPreviews(TargetPreviews, TargetMeshes);
    TargetBoundaries.clear();
    TargetMeshes.clear();
    UInteractiveTool::Shutdown(ShutdownType);
}

void UQKSplitMeshesTool::CommitParts()
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
        return;
    BeginUndoTransaction(LOCTEXT("Split", "Split Meshes"));
    Scene->ClearSelection();
    std::vector<UZVSceneObject*> NewObjects;
    for (size_t Index = 0; Index < TargetMeshes.size(); ++Index)
    {
        // A target that was not split is kept even when inputs are to be deleted, since no new
        // object replaces it.
        if (!TargetHasParts[Index])
            continue;
        for (UDynamicMeshSO* Part : SplitTarget(int32(Index)))
            NewObjects.push_back(Part);
        // Deletes only after SplitTarget has returned, because that call reads the source's name,
        // transform and materials.
        if (Settings->bDeleteExisting)
            Scene->DeleteSceneObject(TargetMeshes[Index].Get());
    }
    // If no object could be created, the selection stays cleared.
    if (!NewObjects.empty())
        Scene->SetSelectedObjects(NewObjects, false, true);
    EndUndoTransaction();
}

// Cuts the target's preview into one mesh per part number and creates an object for each. The
// source object is only read; CommitParts decides whether it is deleted.
std::vector<UDynamicMeshSO*> UQKSplitMeshesTool::SplitTarget(int32 Index)
{
    UDynamicMeshSO* Source = TargetMeshes[size_t(Index)].Get();
    const FString BaseName = Source->GetName().BaseName;
    const FTransform SourceTransform = Source->GetTransform();
    std::vector<FDynamicMesh3> Parts;
    TargetPreviews[size_t(Index)]->ProcessMesh([&](const FDynamicMesh3& Preview) {
        // The group that ComputeSplitPreview stored serves as the key, so the connectivity search
        // is not repeated.
        Parts = UE::Geometry::SplitMeshByTriangleID(Preview, [&Preview](int32_t TriangleID) { return Preview.GetTriangleGroup(TriangleID); });
    });
    std::vector<UDynamicMeshSO*> Created;
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    for (FDynamicMesh3& Part : Parts)
    {
        // Dropping and re-enabling the groups wipes the part numbers, which would otherwise
        // survive as triangle groups; each new mesh starts with all triangles in group 0.
        Part.DiscardTriangleGroups();
        Part.EnableTriangleGroups(0);
        FTransform PartTransform = SourceTransform;
        if (Settings->PivotMode != EQKSplitMeshesNewPivots::FromSource)
        {
            const UE::Geometry::FAxisAlignedBox3d Bounds = Part.GetBounds();
            FVector3d Pivot = Bounds.Center();
            // Base keeps the centre in X and Y and takes the lowest Z. For bounds from (0,0,0) to
            // (2,2,4) the centre is (1,1,2) and the base pivot (1,1,0).
            if (Settings->PivotMode == EQKSplitMeshesNewPivots::Base)
                Pivot.Z = Bounds.Min.Z;
            UE::Geometry::MeshTransforms::Translate(Part, -Pivot);
            // The pivot is in the mesh's local space, so it goes through the full source
            // transform. Moving the vertices by -Pivot and the object to the transformed pivot
            // cancel out: with a source moved to (10,0,0), unrotated and unscaled, pivot (1,1,0)
            // puts the object at (11,1,0), and the part stays where it was.
            PartTransform.SetTranslation(SourceTransform.TransformPosition(Pivot));
        }
        UWorld* World = TargetWorld.Get();
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* NewObject) {
            // Must come before the next line, which moves Part away and leaves nothing to read the
            // used materials from.
            UZVMaterialSet* Materials = QK::CopyUsedMaterials(Source->GetMaterialSet(), Part, NewObject);
            NewObject->InitializeFromMovedMesh(World, std::move(Part));
            NewObject->EditName([&](FZVSceneObjectName& Name) { Name = FZVSceneObjectName{BaseName + "_part", -1}; });
            NewObject->SetTransform(PartTransform);
            if (Materials)
                NewObject->SetMaterialSet(Materials);
        });
        // A failed creation is left out, so the caller's selection list holds no null entries.
        if (Object)
            Created.push_back(Object);
    }
    return Created;
}

void UQKSplitMeshesTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(Settings.Get());
}

bool UQKSplitMeshesToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::ClassifyMeshSOSelection() != int32(QK::EMeshSOSelectionClass::NoTarget);
}

UInteractiveTool* UQKSplitMeshesToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKSplitMeshesTool>(SceneState.ToolManager);
    Tool->TargetWorld = SceneState.World;
    for (UDynamicMeshSO* Object : QK::GetSelectedMeshSOs())
        Tool->TargetMeshes.push_back(Object);
    return Tool;
}

#undef LOCTEXT_NAMESPACE
