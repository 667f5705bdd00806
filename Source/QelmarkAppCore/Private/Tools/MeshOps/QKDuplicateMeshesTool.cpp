// The "Duplicate" tool: set-up, the self-accept and the copies.

#include "Tools/MeshOps/QKDuplicateMeshesTool.h"

#include "Engine/World.h"
#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "Tools/Common/QKMaterialSets.h"
#include "Tools/QKToolTargets.h"
#include "UObject/Reflection.h"

// Copies the selected mesh objects in one undo step and needs no input from the user. The builder
// hands over the selection, the first tick asks for an accept, and the shutdown that follows does
// the copying. A cancel, or an empty target list, passes through the same shutdown without
// touching the scene.
BEGIN_OBJECT_CLASS(UQKDuplicateMeshesToolSettings, "QelmarkAppCore")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKDuplicateMeshesTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(TargetMeshes)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKDuplicateMeshesToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKDuplicateMeshesTool"

void UQKDuplicateMeshesTool::Setup()
{
    AddModifierInputBehaviors(this);
    Settings = NewObject<UQKDuplicateMeshesToolSettings>(this);
    AddToolPropertySource(Settings.Get());
    Settings->RestoreProperties(this);
    if (TargetMeshes.empty())
        GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Cancel, true,
                                                        LOCTEXT("NoTargets", "No Target Meshes"));
}

void UQKDuplicateMeshesTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    // The copies are made in Shutdown, not here, so the tool ends through the ordinary accept
    // path.
    GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Accept);
}

void UQKDuplicateMeshesTool::Shutdown(EToolShutdownType ShutdownType)
{
    Settings->SaveProperties(this);
    // The empty check also matters when Setup has asked for a cancel, since a tick may still post
    // an accept.
    if (ShutdownType == EToolShutdownType::Accept && !TargetMeshes.empty())
        DuplicateTargets();
    // Cleared after the copying, which reads this list.
    TargetMeshes.clear();
    UInteractiveTool::Shutdown(ShutdownType);
}

void UQKDuplicateMeshesTool::DuplicateTargets()
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    // Leaves before the transaction opens, so no undo step is left half open.
    if (!Scene)
        return;
    BeginUndoTransaction(LOCTEXT("Duplicate", "Duplicate Meshes"));
    Scene->ClearSelection();
    std::vector<UZVSceneObject*> Copies;
    UWorld* World = TargetWorld.Get();
    for (const TObjectPtr<UDynamicMeshSO>& Target : TargetMeshes)
    {
        UDynamicMeshSO* Source = Target.Get();
        UDynamicMeshSO* Copy = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Object) {
            // The mesh is copied from inside the source's own access callback, so the source is
            // only read.
            Source->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Object->InitializeFromMesh(World, Mesh); });
            const FZVSceneObjectName Name = Source->GetName();
            // The copy keeps the base name but not the source's number; -1 is passed in its place.
            Object->EditName([&](FZVSceneObjectName& NewName) { NewName = FZVSceneObjectName{Name.BaseName, -1}; });
            Object->SetTransform(Source->GetTransform());
            // The material set is copied with the new object as its outer, so later edits to the
            // copy's set do not reach the source's. A source without a set leaves the copy without
            // one.
            if (Source->GetMaterialSet())
                Object->SetMaterialSet(QK::CopyMaterialSet(Source->GetMaterialSet(), Object));
        });
        if (Copy)
            Copies.push_back(Copy);
    }
    // Selecting inside the transaction keeps the selection change in the same undo step as the new
    // objects.
    Scene->SetSelectedObjects(Copies, false, true);
    EndUndoTransaction();
}

bool UQKDuplicateMeshesToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::ClassifyMeshSOSelection() != int32(QK::EMeshSOSelectionClass::NoTarget);
}

UInteractiveTool* UQKDuplicateMeshesToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKDuplicateMeshesTool>(SceneState.ToolManager);
    Tool->TargetWorld = SceneState.World;
    for (UDynamicMeshSO* Object : QK::GetSelectedMeshSOs())
        Tool->TargetMeshes.push_back(Object);
    return Tool;
}

#undef LOCTEXT_NAMESPACE
