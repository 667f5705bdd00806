// The "Combine" tool: its set-up, the two combine operations and the accept.

#include "Tools/MeshOps/QKCombineMeshesTool.h"

#include "Changes/MeshReplacementChange.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/World.h"
#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "MeshTransforms.h"
#include "Operations/CombineMeshes.h"
#include "Tools/Common/QKMaterialSets.h"
#include "Tools/MeshOps/QKCombinedMaterials.h"
#include "Tools/QKToolTargets.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

// Merges the selected mesh objects into one when the tool is accepted. The builder fills
// TargetMeshes from the selection, and the work waits until Shutdown, which picks one of two ways
// by bDeleteExisting: CombineIntoExisting adds the others to the last target and deletes them,
// while CombineIntoNew leaves the inputs alone and creates another object. Both work on copies of
// the meshes, join the material sets first so that the material ids can be offset, and wrap their
// changes in one undo transaction.
BEGIN_OBJECT_CLASS(UQKCombineMeshesToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(bDeleteExisting, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKCombineMeshesTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(TargetMeshes)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKCombineMeshesToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKCombineMeshesTool"

using UE::Geometry::FDynamicMesh3;

namespace
{
/** Every input as the engine's combine takes it, with its material offset. */
std::vector<UE::Geometry::FCombineMeshesInput> CombineInputs(const std::vector<UDynamicMeshSO*>& Objects,
                                                             const QK::FCombinedMaterials& Materials,
                                                             std::vector<FDynamicMesh3>& MeshCopies)
{
    // The inputs keep pointers into this vector, so it gets its full size before the first address
    // is taken. The caller must keep it alive and unresized until the combine has run.
    MeshCopies.resize(Objects.size());
    std::vector<UE::Geometry::FCombineMeshesInput> Inputs;
    for (size_t Index = 0; Index < Objects.size(); ++Index)
    {
        Objects[Index]->ProcessMesh([&](const FDynamicMesh3& Mesh) { MeshCopies[Index] = Mesh; });
        UE::Geometry::FCombineMeshesInput Input;
        Input.Mesh = &MeshCopies[Index];
        Input.ToWorld = UE::Geometry::FTransformSRT3d(Objects[Index]->GetTransform());
        // Offsets are looked up by position, so Objects must be in the same order here as in the
        // call to CombineMaterialSets.
        Input.MaterialIDOffset = Materials.Set ? Materials.Offsets[Index] : 0;
        Inputs.push_back(Input);
    }
    return Inputs;
}

/** Shifts the kept object's own material ids (its offset is 0, so only a missing id layer matters). */
void GiveMaterialIDs(FDynamicMesh3& Mesh)
{
    // The material id layer lives in the attribute set, so a mesh without attributes needs those
    // first.
    if (!Mesh.HasAttributes())
        Mesh.EnableAttributes();
    Mesh.Attributes()->EnableMaterialID();
}
} // namespace

void UQKCombineMeshesTool::Setup()
{
    AddModifierInputBehaviors(this);
    Settings = NewObject<UQKCombineMeshesToolSettings>(this);
    AddToolPropertySource(Settings.Get());
    Settings->RestoreProperties(this);
    // One mesh has nothing to be combined with, so the tool asks to be cancelled. Shutdown tests
    // the count again before it does any work.
    if (TargetMeshes.size() < 2)
        GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Cancel, true,
                                                        LOCTEXT("NoTargets", "No Target Meshes"));
}

void UQKCombineMeshesTool::Shutdown(EToolShutdownType ShutdownType)
{
    Settings->SaveProperties(this);
    if (ShutdownType == EToolShutdownType::Accept && TargetMeshes.size() >= 2)
    {
        // The last target is the one that survives: with three targets, index 2 is kept and 0 and
        // 1 are merged into it.
        if (Settings->bDeleteExisting)
            CombineIntoExisting(int32(TargetMeshes.size()) - 1);
        else
            CombineIntoNew();
    }
    TargetMeshes.clear();
    UInteractiveTool::Shutdown(ShutdownType);
}

void UQKCombineMeshesTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(Settings.Get());
}

void UQKCombineMeshesTool::CombineIntoExisting(int32 KeepIndex)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene || KeepIndex < 0 || KeepIndex >= int32(TargetMeshes.size()))
        return;
    UDynamicMeshSO* Keep = TargetMeshes[size_t(KeepIndex)].Get();
    // The kept object goes to the front, so targets A, B, C with index 2 become C, A, B. The code
    // below relies on this: Copies[0] is the kept mesh, and the objects from index 1 on are
    // deleted.
    std::vector<UDynamicMeshSO*> Objects{Keep};
    for (size_t Index = 0; Index < TargetMeshes.size(); ++Index)
        if (int32(Index) != KeepIndex)
            Objects.push_back(TargetMeshes[Index].Get());

    BeginUndoTransaction(LOCTEXT("Combine", "Combine Meshes"));
    Scene->ClearSelection();
    const QK::FCombinedMaterials Materials = QK::CombineMaterialSets(Objects, Keep, true);
    std::vector<FDynamicMesh3> Copies;
    std::vector<UE::Geometry::FCombineMeshesInput> Inputs = CombineInputs(Objects, Materials, Copies);
    // The state for undo is copied before the accumulator gains material ids or geometry.
    auto Before = std::make_shared<FDynamicMesh3>(Copies[0]);
    FDynamicMesh3 Accumulator = Copies[0];
    if (Materials.Set)
        GiveMaterialIDs(Accumulator);
    // The accumulator is in the kept object's own space while the inputs carry their transforms to
    // world space, so the kept object's transform is passed along to bring the others into that
    // space.
    const UE::Geometry::FTransformSRT3d KeepTransform(Keep->GetTransform());
    // The accumulator already starts as the kept mesh; leaving its input in the list would add the
    // same geometry twice.
    Inputs.erase(Inputs.begin());
    UE::Geometry::AppendCombinedMeshes(Accumulator, Inputs, &KeepTransform);
    for (size_t Index = 1; Index < Objects.size(); ++Index)
        Scene->DeleteSceneObject(Objects[Index]);

    auto After = std::make_shared<FDynamicMesh3>(std::move(Accumulator));
    Keep->CopyMesh(*After);
    AppendUndoChange(Keep->GetDynamicMeshComponent(), std::make_unique<FMeshReplacementChange>(Before, After),
                     LOCTEXT("Combine", "Combine Meshes"), true);
    if (Materials.Set)
    {
        // The old set has to be read before the new one is assigned, or the undo change would hold
        // the new set on both sides.
        UZVMaterialSet* Previous = Keep->GetMaterialSet();
        Keep->SetMaterialSet(Materials.Set.Get());
        AppendUndoChange(Keep, std::make_unique<FQKSetMaterialSetChange>(Previous, Materials.Set.Get()),
                         LOCTEXT("Combine", "Combine Meshes"), true);
    }
    Scene->SetSelected(Keep, false, true);
    EndUndoTransaction();
}

void UQKCombineMeshesTool::CombineIntoNew()
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
        return;
    std::vector<UDynamicMeshSO*> Objects;
    for (const TObjectPtr<UDynamicMeshSO>& Target : TargetMeshes)
        Objects.push_back(Target.Get());

    BeginUndoTransaction(LOCTEXT("Combine", "Combine Meshes"));
    Scene->ClearSelection();
    const QK::FCombinedMaterials Materials = QK::CombineMaterialSets(Objects, GetTransientPackage(), false);
    std::vector<FDynamicMesh3> Copies;
    const std::vector<UE::Geometry::FCombineMeshesInput> Inputs = CombineInputs(Objects, Materials, Copies);
    FDynamicMesh3 Accumulator;
    UE::Geometry::AppendCombinedMeshes(Accumulator, Inputs);
    // Without a target transform the result is in world space. It is shifted to the origin and the
    // object's transform puts it back, so the geometry stays in place with its pivot at the
    // centre: for bounds from (10, 0, 0) to (20, 4, 2) the centre is (15, 2, 1), and the corner
    // (20, 4, 2) is stored as (5, 2, 1).
    const FVector3d Centre = Accumulator.GetBounds().Center();
    UE::Geometry::MeshTransforms::Translate(Accumulator, -Centre);

    UWorld* World = TargetWorld.Get();
    UDynamicMeshSO* Combined = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Object) {
        // The mesh is moved out here, so Accumulator must not be read after this call; the centre
        // was taken beforehand.
        Object->InitializeFromMovedMesh(World, std::move(Accumulator));
        Object->EditName([](FZVSceneObjectName& Name) { Name = FZVSceneObjectName{"Combined", -1}; });
        Object->SetTransform(FTransform(FQuat::Identity, Centre, FVector(1, 1, 1)));
        if (Materials.Set)
            Object->SetMaterialSet(Materials.Set.Get());
    });
    if (Combined)
        Scene->SetSelected(Combined, false, true);
    EndUndoTransaction();
}

bool UQKCombineMeshesToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::ClassifyMeshSOSelection() == int32(QK::EMeshSOSelectionClass::SeveralMeshes);
}

UInteractiveTool* UQKCombineMeshesToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKCombineMeshesTool>(SceneState.ToolManager);
    Tool->TargetWorld = SceneState.World;
    // The order of the selection is kept, and it matters: the last object is the one
    // CombineIntoExisting keeps.
    for (UDynamicMeshSO* Object : QK::GetSelectedMeshSOs())
        Tool->TargetMeshes.push_back(Object);
    return Tool;
}

#undef LOCTEXT_NAMESPACE
