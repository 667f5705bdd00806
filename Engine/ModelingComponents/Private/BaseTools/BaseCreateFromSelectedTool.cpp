// The shared frame of the tools that make one mesh from the selected meshes: input copies, the
// output settings, the background preview and the accept that writes the result.

#include "BaseTools/BaseCreateFromSelectedTool.h"

#include "BaseTools/ToolBuilderUtil.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshTransforms.h"
#include "ModelingObjectsCreationAPI.h"
#include "TargetInterfaces/DynamicMeshCommitter.h"
#include "TargetInterfaces/DynamicMeshProvider.h"
#include "TargetInterfaces/MaterialProvider.h"
#include "ToolSetupUtil.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "UObject/Reflection.h"

#include <algorithm>

IMPLEMENT_ENUM(EBaseCreateFromSelectedTargetType, "ModelingComponents", NewObject, FirstInputObject, LastInputObject)
IMPLEMENT_ENUM(EHandleSourcesMethod, "ModelingComponents", KeepSources, HideSources)

BEGIN_OBJECT_CLASS(UBaseCreateFromSelectedHandleSourceProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(OutputWriteTo, CPF_Edit)
    OBJECT_PROPERTY(HandleInputs, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UBaseCreateFromSelectedCollisionProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bTransferCollision, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UBaseCreateFromSelectedTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(HandleSourcesProperties)
    OBJECT_PROPERTY(CollisionProperties)
    OBJECT_PROPERTY(Preview)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UBaseCreateFromSelectedToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

// ---- Builder -----------------------------------------------------------------------------------------

const FToolTargetTypeRequirements& UBaseCreateFromSelectedToolBuilder::GetTargetRequirements()
{
    // The builder uses this one set both to count the selection and to collect targets, so the
    // tool receives the same kind of targets that were counted.
    return UE::ToolBuilderUtil::MeshEditingRequirements();
}

bool UBaseCreateFromSelectedToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    return UE::ToolBuilderUtil::CanBuildMultipleTargets(SceneState, GetTargetRequirements(), MinimumTargets());
}

UInteractiveTool* UBaseCreateFromSelectedToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    // CreateNewTool supplies the concrete tool, which then gets the selected targets attached.
    return UE::ToolBuilderUtil::WithAllSelectedTargets(CreateNewTool(SceneState), SceneState, GetTargetRequirements());
}

// ---- Tool --------------------------------------------------------------------------------------------

void UBaseCreateFromSelectedTool::Setup()
{
    UMultiSelectionTool::Setup();
    // Mesh copies and transforms are stored in the order of Targets, so one index fits all these
    // arrays.
    for (const TObjectPtr<UToolTarget>& Target : Targets)
    {
        OriginalMeshes.push_back(std::make_shared<FDynamicMesh3>(Cast<IDynamicMeshProvider>(Target.Get())->GetDynamicMesh()));
        TargetTransforms.push_back(Cast<IPrimitiveComponentBackedTarget>(Target.Get())->GetWorldTransform());
    }
    if (!TargetTransforms.empty())
        ResultTransform = TargetTransforms.front();
    // Has to follow the copying above, because it reads material ids from OriginalMeshes.
    BuildResultMaterials();

    // Runs before the shared property sets and the preview exist, so an override cannot use them
    // yet; PostSetupProperties is the place for that.
    SetupProperties();
    HandleSourcesProperties = NewObject<UBaseCreateFromSelectedHandleSourceProperties>(this);
    HandleSourcesProperties->RestoreProperties(this);
    AddToolPropertySource(HandleSourcesProperties.Get());
    CollisionProperties = NewObject<UBaseCreateFromSelectedCollisionProperties>(this);
    CollisionProperties->RestoreProperties(this);
    AddToolPropertySource(CollisionProperties.Get());

    // Created before the preview's setup, which takes a plain pointer to it. The factory therefore
    // has to outlive the preview's use of it.
    Factory = std::make_unique<FOperatorFactory>(this);
    Preview = NewObject<UMeshOpPreviewWithBackgroundCompute>(this);
    Preview->Setup(GetWorld(), Factory.get());
    Preview->PreviewMesh->SetTransform(ResultTransform);
    // Connected before the first computation is requested at the end of Setup, so the first
    // completion is reported too.
    Preview->OnOpCompleted.AddLambda([this](const FDynamicMeshOperator* Operator) { OnOperatorCompleted(Operator); });

    PostSetupProperties();
    ConvertInputsAndSetPreviewMaterials();
    InvalidatePreview();
}

namespace
{
// The slots a mesh's triangles use: one past its largest material id, at least one.
int32 MaterialSlotsUsed(const FDynamicMesh3& Mesh)
{
    // Starts at one so that a mesh without material ids still takes a slot. A largest id of 4
    // gives 5 slots.
    int32 Slots = 1;
    const auto* IDs = Mesh.HasAttributes() ? Mesh.Attributes()->GetMaterialID() : nullptr;
    if (IDs)
        for (int32 Tid : Mesh.TriangleIndicesItr())
            Slots = std::max(Slots, IDs->GetValue(Tid) + 1);
    return Slots;
}
} // namespace

// Fills ResultMaterials in one of two ways: the first target's set alone, or the sets of the
// inputs joined end to end, with InputMaterialOffsets telling where each one starts.
void UBaseCreateFromSelectedTool::BuildResultMaterials()
{
    ResultMaterials.Materials.clear();
    // Zero offsets are what remains when materials are not combined, since the loop then returns
    // at the first target.
    InputMaterialOffsets.assign(Targets.size(), 0);
    for (size_t Index = 0; Index < Targets.size(); ++Index)
    {
        FComponentMaterialSet Materials;
        Cast<IMaterialProvider>(Targets[Index].Get())->GetMaterialSet(Materials);
        if (!CombinesInputMaterials())
        {
            ResultMaterials = std::move(Materials);
            return;
        }
        // Padded, so that the next input's slots start past every id this one uses.
        InputMaterialOffsets[Index] = int32(ResultMaterials.Materials.size());
        // An input with 2 materials whose triangles use id 3 takes 4 slots, the last two null. The
        // next input then starts at offset 4, and its id 1 stands for slot 5 of the result.
        const int32 Slots = std::max(int32(Materials.Materials.size()), MaterialSlotsUsed(*OriginalMeshes[Index]));
        Materials.Materials.resize(size_t(Slots), nullptr);
        ResultMaterials.Materials.insert(ResultMaterials.Materials.end(), Materials.Materials.begin(), Materials.Materials.end());
    }
}

void UBaseCreateFromSelectedTool::ConvertInputsAndSetPreviewMaterials()
{
    if (!Targets.empty())
        Preview->ConfigureMaterials(ResultMaterials.Materials, ToolSetupUtil::GetDefaultWorkingMaterial(this));
    // Shows the first input until a result arrives. The preview has the first target's transform,
    // so this mesh appears exactly where its source was.
    if (!OriginalMeshes.empty())
        Preview->PreviewMesh->UpdatePreview(OriginalMeshes.front().get());
    // The sources are hidden so that they do not overlap the preview; Shutdown shows them again.
    for (const TObjectPtr<UToolTarget>& Target : Targets)
        Cast<IPrimitiveComponentBackedTarget>(Target.Get())->SetOwnerVisibility(false);
}

void UBaseCreateFromSelectedTool::Shutdown(EToolShutdownType ShutdownType)
{
    HandleSourcesProperties->SaveProperties(this);
    CollisionProperties->SaveProperties(this);
    // Comes before the commit on purpose: CommitResult may hide the sources for good, and showing
    // them afterwards would undo that.
    for (const TObjectPtr<UToolTarget>& Target : Targets)
        Cast<IPrimitiveComponentBackedTarget>(Target.Get())->SetOwnerVisibility(true);
    if (!Preview)
        return;
    // Asked before the preview is shut down and cleared, because CanAccept answers false without a
    // preview.
    const bool bValid = CanAccept();
    FDynamicMeshOpResult Result = Preview->Shutdown();
    Preview = nullptr;
    // The result is written when the user accepted, it was complete and valid, and a mesh was
    // handed back; otherwise it is dropped and the inputs keep their meshes.
    if (ShutdownType == EToolShutdownType::Accept && bValid && Result.Mesh)
        CommitResult(Result);
}

// Returns the index of the target to overwrite, or -1 to create a new object. Without targets,
// both input choices also come to -1.
int32 UBaseCreateFromSelectedTool::GetOutputTargetIndex() const
{
    switch (HandleSourcesProperties->OutputWriteTo)
    {
    case EBaseCreateFromSelectedTargetType::FirstInputObject: return Targets.empty() ? -1 : 0;
    case EBaseCreateFromSelectedTargetType::LastInputObject: return NumTargets() - 1;
    default: return -1;
    }
}

// Writing the mesh, its materials and the source visibility share one transaction, so a single
// undo takes back the whole accept.
void UBaseCreateFromSelectedTool::CommitResult(FDynamicMeshOpResult& Result)
{
    UInteractiveToolManager* Manager = GetToolManager();
    Manager->BeginUndoTransaction(GetActionName());
    const int32 OutputIndex = GetOutputTargetIndex();
    if (OutputIndex >= 0)
    {
        // The result is in ResultTransform's space; the output target's mesh is in its own.
        FDynamicMesh3& Mesh = *Result.Mesh;
        // Goes through world space, then into the target's own. With plain translations, a result
        // at X = 100 and a target at X = 30, a vertex at 5 becomes 105 and then 75, and so stays
        // in place in the world.
        UE::Geometry::MeshTransforms::ApplyTransform(Mesh, Result.Transform, true);
        UE::Geometry::MeshTransforms::ApplyTransformInverse(Mesh, UE::Geometry::FTransformSRT3d(TargetTransforms[size_t(OutputIndex)]), true);
        Cast<IDynamicMeshCommitter>(Targets[size_t(OutputIndex)].Get())->CommitDynamicMesh(Mesh);
        // Combined meshes carry ids into the joined material list, so the target must receive that
        // list as well. Otherwise its own materials are left alone.
        if (CombinesInputMaterials())
            Cast<IMaterialProvider>(Targets[size_t(OutputIndex)].Get())->CommitMaterialSetUpdate(ResultMaterials, false);
    }
    else
    {
        FCreateMeshObjectParams Params;
        Params.TargetWorld = GetWorld();
        Params.Transform = Result.Transform.ToFTransform();
        Params.BaseName = GetCreatedAssetName();
        Params.Materials = ResultMaterials.Materials;
        // Moves the mesh out of Result, which must not be used for it afterwards.
        Params.SetMesh(std::move(*Result.Mesh));
        UE::Modeling::CreateMeshObject(Manager, std::move(Params));
    }
    if (HandleSourcesProperties->HandleInputs == EHandleSourcesMethod::HideSources)
    {
        for (int32 Index = 0; Index < NumTargets(); ++Index)
        {
            // The output target now shows the result and must stay visible. For a new object the
            // index is -1, which matches no input, so each of them is hidden.
            if (Index != OutputIndex)
                Cast<IPrimitiveComponentBackedTarget>(Targets[size_t(Index)].Get())->SetOwnerVisibility(false);
        }
    }
    Manager->EndUndoTransaction();
}

FText UBaseCreateFromSelectedTool::GetActionName() const
{
    return NSLOCTEXT("UBaseCreateFromSelectedTool", "CreateFromSelectedActionName", "Create Mesh");
}

// Covers a tool destroyed while its preview is still alive. After a normal Shutdown the preview is
// already null and just the base call is left.
void UBaseCreateFromSelectedTool::BeginDestroy()
{
    // The preview holds a plain pointer to the factory: stop it before the factory goes.
    if (Preview)
        Preview->Cancel();
    Preview = nullptr;
    UMultiSelectionTool::BeginDestroy();
}

// Passes the tick on to the preview while there is one; after Shutdown there is nothing to drive.
void UBaseCreateFromSelectedTool::OnTick(float DeltaTime)
{
    if (Preview)
        Preview->Tick(DeltaTime);
}

bool UBaseCreateFromSelectedTool::CanAccept() const
{
    // A partial result is shown (with what is wrong) but never written over the inputs.
    return Preview && Preview->HaveValidNonEmptyResult() && !Preview->HavePartialResult();
}

// Asks for a new computation with the current settings. The check lets it be called before Setup
// has made the preview or after Shutdown has dropped it.
void UBaseCreateFromSelectedTool::InvalidatePreview()
{
    if (Preview)
        Preview->InvalidateResult();
}
