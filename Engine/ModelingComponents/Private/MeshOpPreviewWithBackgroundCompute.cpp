/*
 * Runs mesh operators in the background and shows the latest result in a preview mesh. Setup
 * creates the preview, and each change of settings or factory raises RequestedGeneration and
 * cancels the running job. Tick drives the rest: it delivers a finished job, starts a new one
 * while StartedGeneration lags behind, and swaps in the working material when a job takes long. A
 * result reaches the preview only if its generation is still the requested one. Shutdown ends the
 * work and hands over the last shown mesh, while Cancel ends it without a result.
 */
#include "MeshOpPreviewWithBackgroundCompute.h"

#include "BackgroundMeshOpJob.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UMeshOpPreviewWithBackgroundCompute, "ModelingComponents")
    OBJECT_PROPERTY(PreviewMesh)
    OBJECT_PROPERTY(WorkingMaterial)
    OBJECT_PROPERTY(SecondaryMaterial)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

namespace
{
float SecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - Start).count();
}
}

void UMeshOpPreviewWithBackgroundCompute::BeginDestroy()
{
    CancelActiveJob();
    UObject::BeginDestroy();
}

// May be called again: the old job is cancelled and the old preview disconnected before a new one
// replaces it. Materials are not carried over to the new preview, so ConfigureMaterials has to be
// called after this. The computation itself starts at the next Tick.
void UMeshOpPreviewWithBackgroundCompute::Setup(UWorld* World, IDynamicMeshOperatorFactory* OpGenerator)
{
    CancelActiveJob();
    if (PreviewMesh)
    {
        PreviewMesh->Disconnect();
    }
    PreviewMesh = NewObject<UPreviewMesh>(this);
    PreviewMesh->CreateInWorld(World, FTransform::Identity);
    OpFactory = OpGenerator;
    InvalidateResult();
}

void UMeshOpPreviewWithBackgroundCompute::ChangeOpFactory(IDynamicMeshOperatorFactory* OpGenerator)
{
    OpFactory = OpGenerator;
    InvalidateResult();
}

// A job still running is dropped, so the caller gets the mesh last shown, which may be older than
// the current settings. The transform is read while the preview is still connected. Result.Mesh is
// never null: without a preview mesh it is an empty one.
FDynamicMeshOpResult UMeshOpPreviewWithBackgroundCompute::Shutdown()
{
    CancelActiveJob();
    FDynamicMeshOpResult Result;
    if (PreviewMesh)
    {
        Result.Transform = UE::Geometry::FTransformSRT3d(PreviewMesh->GetTransform());
        Result.Mesh = PreviewMesh->ExtractPreviewMesh();
        PreviewMesh->Disconnect();
    }
    if (!Result.Mesh)
    {
        Result.Mesh = std::make_unique<FDynamicMesh3>();
    }
    OpFactory = nullptr;
    return Result;
}

void UMeshOpPreviewWithBackgroundCompute::Cancel()
{
    CancelActiveJob();
    if (PreviewMesh)
    {
        PreviewMesh->Disconnect();
    }
    OpFactory = nullptr;
}

// Nothing starts here. If both generations stand at 4, the request becomes 5 and the next Tick
// sees the difference. Several calls between two ticks still lead to only one computation.
void UMeshOpPreviewWithBackgroundCompute::InvalidateResult()
{
    ++RequestedGeneration;
    bResultValid = false;
    // The running operator computes settings that no longer hold: let it stop early.
    CancelActiveJob();
}

void UMeshOpPreviewWithBackgroundCompute::Tick(float DeltaTime)
{
    (void)DeltaTime;
    // Delivery comes first because it empties ActiveJob, which lets a newer request start in the
    // same tick.
    if (ActiveJob && ActiveJob->IsFinished())
    {
        DeliverFinishedJob();
    }
    if (!ActiveJob && StartedGeneration != RequestedGeneration)
    {
        StartComputation();
    }
    UpdateWorkingMaterial();
}

void UMeshOpPreviewWithBackgroundCompute::StartComputation()
{
    // Returning before StartedGeneration is updated keeps the request pending, so each later Tick
    // tries again until factory and preview are ready.
    if (!OpFactory || !PreviewMesh || !PreviewMesh->IsConnected())
    {
        return;
    }
    std::unique_ptr<FDynamicMeshOperator> Operator = OpFactory->MakeNewOperator();
    // Set even when the factory returned no operator, so the factory is not asked again on every
    // Tick, only after the next InvalidateResult.
    StartedGeneration = RequestedGeneration;
    if (!Operator)
    {
        return;
    }
    auto Job = std::make_shared<FBackgroundMeshOpJob>();
    Job->Operator = std::move(Operator);
    Job->Generation = StartedGeneration;
    ActiveJob = Job;
    // The job must be complete before this call, since the worker may read it at once.
    FBackgroundMeshOpJob::Launch(Job);
}

// Asks the worker to stop but does not wait for it. The standard materials are restored here
// because, with the job gone, no delivery would follow to do it.
void UMeshOpPreviewWithBackgroundCompute::CancelActiveJob()
{
    if (ActiveJob)
    {
        // The worker keeps its own reference and frees the job when it returns.
        ActiveJob->Progress.Cancel();
        ActiveJob.reset();
    }
    if (bShowingWorkingMaterial)
    {
        ApplyStandardMaterials();
    }
}

void UMeshOpPreviewWithBackgroundCompute::DeliverFinishedJob()
{
    // Taking the job out first leaves ActiveJob empty, so a listener that invalidates the result
    // below cannot cancel the job being delivered. The local reference keeps the operator alive
    // until the end.
    std::shared_ptr<FBackgroundMeshOpJob> Job = std::move(ActiveJob);
    LastComputeSeconds = SecondsSince(Job->StartTime);
    if (bShowingWorkingMaterial)
    {
        ApplyStandardMaterials();
    }
    if (Job->Generation != RequestedGeneration)
    {
        return;
    }
    FDynamicMeshOperator* Operator = Job->Operator.get();
    const FGeometryResult& Info = Operator->GetResultInfo();
    const bool bSucceeded = Operator->GetResultMesh() && !Info.HasFailed() && !Info.WasCancelled();
    // Both flags are set before the broadcast so that listeners can query them. The preview still
    // holds the previous mesh at that point; listeners that need the new one use OnMeshUpdated.
    bResultValid = bSucceeded;
    bResultPartial = Info.Result == EGeometryResultType::PartialResult;
    if (bSucceeded && PreviewMesh)
    {
        PreviewMesh->SetTransform(Operator->GetResultTransform().ToFTransform());
    }
    // Listeners read the operator's result mesh, so it moves into the preview only afterwards.
    OnOpCompleted.Broadcast(Operator);
    // The generation is checked again because a listener may have called InvalidateResult during
    // the broadcast, and the mesh would then be outdated.
    if (!bSucceeded || Job->Generation != RequestedGeneration)
    {
        return;
    }
    // A listener may also have shut the preview down, which leaves the generation unchanged but
    // disconnects the mesh.
    if (PreviewMesh && PreviewMesh->IsConnected())
    {
        std::unique_ptr<FDynamicMesh3> Mesh = Operator->ExtractResult();
        PreviewMesh->UpdatePreview(std::move(*Mesh));
        OnMeshUpdated.Broadcast(this);
    }
}

// Waits for the delay, so quick jobs finish without the material flashing up. With a delay of 2
// seconds, a job delivered after 0.5 never shows it.
void UMeshOpPreviewWithBackgroundCompute::UpdateWorkingMaterial()
{
    if (!ActiveJob || !WorkingMaterial || bShowingWorkingMaterial || !PreviewMesh)
    {
        return;
    }
    if (SecondsSince(ActiveJob->StartTime) >= WorkingMaterialDelaySeconds)
    {
        PreviewMesh->SetOverrideRenderMaterial(WorkingMaterial);
        bShowingWorkingMaterial = true;
    }
}

void UMeshOpPreviewWithBackgroundCompute::ApplyStandardMaterials()
{
    if (PreviewMesh)
    {
        PreviewMesh->ClearOverrideRenderMaterial();
    }
    bShowingWorkingMaterial = false;
}

// Not the opposite of HaveEmptyResult: while no valid result exists, both return false.
bool UMeshOpPreviewWithBackgroundCompute::HaveValidNonEmptyResult() const
{
    const FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    return bResultValid && Mesh && Mesh->TriangleCount() > 0;
}

bool UMeshOpPreviewWithBackgroundCompute::HaveEmptyResult() const
{
    const FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    return bResultValid && (!Mesh || Mesh->TriangleCount() == 0);
}

// A cancelled job leaves LastComputeSeconds alone, so with nothing running this is the time of the
// last delivered job.
float UMeshOpPreviewWithBackgroundCompute::GetElapsedComputeTime() const
{
    return ActiveJob ? SecondsSince(ActiveJob->StartTime) : LastComputeSeconds;
}

// Also reports 1 while a request is still waiting to start, so full progress alone does not mean
// the result is valid.
float UMeshOpPreviewWithBackgroundCompute::GetProgress() const
{
    return ActiveJob ? ActiveJob->Progress.GetProgress() : 1.0f;
}

void UMeshOpPreviewWithBackgroundCompute::ConfigureMaterials(UMaterialInterface* StandardMaterial,
                                                             UMaterialInterface* InWorkingMaterial,
                                                             UMaterialInterface* InSecondaryMaterial)
{
    ConfigureMaterials(std::vector<UMaterialInterface*>{StandardMaterial}, InWorkingMaterial, InSecondaryMaterial);
}

// Without a preview the materials are only remembered. If the working material is on display it is
// exchanged at once; a null one clears the flag, so UpdateWorkingMaterial can apply a later
// replacement.
void UMeshOpPreviewWithBackgroundCompute::ConfigureMaterials(const std::vector<UMaterialInterface*>& InStandardMaterials,
                                                             UMaterialInterface* InWorkingMaterial,
                                                             UMaterialInterface* InSecondaryMaterial)
{
    StandardMaterials.assign(InStandardMaterials.begin(), InStandardMaterials.end());
    WorkingMaterial = InWorkingMaterial;
    SecondaryMaterial = InSecondaryMaterial;
    if (!PreviewMesh)
    {
        return;
    }
    PreviewMesh->SetMaterials(InStandardMaterials);
    PreviewMesh->SetSecondaryRenderMaterial(InSecondaryMaterial);
    if (bShowingWorkingMaterial)
    {
        PreviewMesh->SetOverrideRenderMaterial(WorkingMaterial);
        bShowingWorkingMaterial = WorkingMaterial != nullptr;
    }
}

void UMeshOpPreviewWithBackgroundCompute::SetVisibility(bool bVisible)
{
    if (PreviewMesh)
    {
        PreviewMesh->SetVisible(bVisible);
    }
}

void UMeshOpPreviewWithBackgroundCompute::ProcessCurrentMesh(
    const std::function<void(const FDynamicMesh3&)>& ProcessFunc) const
{
    if (PreviewMesh)
    {
        PreviewMesh->ProcessMesh(ProcessFunc);
    }
}
