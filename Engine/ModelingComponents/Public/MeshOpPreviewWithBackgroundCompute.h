#pragma once

// UMeshOpPreviewWithBackgroundCompute: a preview mesh filled by operators that run on worker
// threads. InvalidateResult asks for a new computation; Tick (game thread) starts it with a fresh
// operator from the factory and, on a later tick, applies the finished operator's mesh to the
// preview. Every operator that finishes for the latest invalidation is reported through
// OnOpCompleted, failed ones included; a running or finished operator of an older invalidation is
// cancelled and its result discarded unreported. While a computation takes longer than the working
// material delay, the preview shows the working material. The game thread never waits for a worker.

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "ModelingOperators.h"
#include "PreviewMesh.h"

#include <memory>

struct FBackgroundMeshOpJob;

class UMeshOpPreviewWithBackgroundCompute : public UObject
{
    OBJECT_BODY(UMeshOpPreviewWithBackgroundCompute, UObject)

    /** Creates the preview mesh in World (a second call replaces the first) and takes OpGenerator (not owned; must outlive this object
        or be replaced with ChangeOpFactory) as the source of operators. The result starts invalid. */
    void Setup(UWorld* World, IDynamicMeshOperatorFactory* OpGenerator);
    /** Later computations use OpGenerator; the result is invalidated. */
    void ChangeOpFactory(IDynamicMeshOperatorFactory* OpGenerator);

    /** Cancels any computation, disconnects the preview and hands over its current mesh and transform. */
    FDynamicMeshOpResult Shutdown();
    /** Cancels any computation and disconnects the preview; the mesh is dropped. */
    void Cancel();

    /** Starts a finished computation's delivery and a pending one's launch; call once a frame. */
    void Tick(float DeltaTime);
    /** The shown result is out of date: a new operator runs at the next Tick. */
    void InvalidateResult();

    /** True when the preview shows the result of the latest invalidation and that operator succeeded. */
    bool HaveValidResult() const { return bResultValid; }
    /** As HaveValidResult, with at least one triangle. */
    bool HaveValidNonEmptyResult() const;
    /** True when the shown result is valid but its operator reported it incomplete (a PartialResult, such
        as a boolean whose result is not the closed solid its inputs promise). */
    bool HavePartialResult() const { return bResultValid && bResultPartial; }
    /** True when the valid result has no triangles. */
    bool HaveEmptyResult() const;
    /** Seconds the current computation has run, else the duration of the last delivered one. */
    float GetElapsedComputeTime() const;
    /** Progress reported by the running operator, 1 when none runs. */
    float GetProgress() const;
    bool IsComputing() const { return ActiveJob != nullptr; }

    /** Standard materials by slot, the material shown during long computations (may be null) and
        the material of the preview's secondary triangles (may be null). */
    void ConfigureMaterials(UMaterialInterface* StandardMaterial, UMaterialInterface* InWorkingMaterial,
                            UMaterialInterface* InSecondaryMaterial = nullptr);
    void ConfigureMaterials(const std::vector<UMaterialInterface*>& InStandardMaterials,
                            UMaterialInterface* InWorkingMaterial, UMaterialInterface* InSecondaryMaterial = nullptr);
    /** Seconds a computation runs before the working material shows (default 0.5). */
    void SetWorkingMaterialDelay(float Seconds) { WorkingMaterialDelaySeconds = Seconds; }
    bool IsUsingWorkingMaterial() const { return bShowingWorkingMaterial; }
    void SetVisibility(bool bVisible);
    bool IsVisible() const { return PreviewMesh && PreviewMesh->IsVisible(); }

    UPreviewMesh* GetPreviewMesh() const { return PreviewMesh; }
    /** Calls ProcessFunc with the shown mesh; nothing happens when there is none. */
    void ProcessCurrentMesh(const std::function<void(const UE::Geometry::FDynamicMesh3&)>& ProcessFunc) const;

    /** After the preview's mesh was replaced by a delivered result. */
    TMulticastDelegate<void(UMeshOpPreviewWithBackgroundCompute*)> OnMeshUpdated;
    /** After every delivered operator, on the game thread; the operator lives only during the call. */
    TMulticastDelegate<void(const FDynamicMeshOperator*)> OnOpCompleted;

    TObjectPtr<UPreviewMesh> PreviewMesh;
    std::vector<TObjectPtr<UMaterialInterface>> StandardMaterials;
    TObjectPtr<UMaterialInterface> WorkingMaterial;
    TObjectPtr<UMaterialInterface> SecondaryMaterial;

    void BeginDestroy() override;

private:
    void StartComputation();
    void CancelActiveJob();
    void DeliverFinishedJob();
    void UpdateWorkingMaterial();
    void ApplyStandardMaterials();

    IDynamicMeshOperatorFactory* OpFactory = nullptr;
    std::shared_ptr<FBackgroundMeshOpJob> ActiveJob;
    uint64 RequestedGeneration = 0;
    uint64 StartedGeneration = 0;
    float WorkingMaterialDelaySeconds = 0.5f;
    float LastComputeSeconds = 0.0f;
    bool bResultValid = false;
    bool bResultPartial = false;
    bool bShowingWorkingMaterial = false;
};
