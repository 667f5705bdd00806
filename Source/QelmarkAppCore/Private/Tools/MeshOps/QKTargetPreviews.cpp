// Target previews and their boundary lines.

#include "Tools/MeshOps/QKTargetPreviews.h"

#include "Async/ParallelFor.h"
#include "Components/DynamicMeshComponent.h"
#include "Drawing/MeshWireframeComponent.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "MeshScene/DynamicMeshSO.h"
#include "PreviewMesh.h"
#include "ToolSetupUtil.h"

namespace QK
{
UPreviewMesh* CreateTargetPreview(UObject* Outer, UWorld* World, UDynamicMeshSO* Target, bool bGroupColors)
{
    auto* Preview = NewObject<UPreviewMesh>(Outer);
    Preview->CreateInWorld(World, Target->GetTransform());
    ConfigurePreviewMeshComponent(Preview, true, true, bGroupColors);
    Target->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Preview->UpdatePreview(&Mesh); });
    return Preview;
}

// Returns null when there is no preview or it has no actor to own the lines; ShowPreviewResult
// accepts that.
UMeshWireframeComponent* CreateBoundaryLinesComponent(UPreviewMesh* Preview)
{
    if (!Preview || !Preview->GetActor())
        return nullptr;
    auto* Lines = NewObject<UMeshWireframeComponent>(Preview->GetActor());
    if (UDynamicMeshComponent* Component = Preview->GetRootComponent())
        Lines->SetupAttachment(Component);
    Lines->RegisterComponent();
    Lines->SetLineMaterial(ToolSetupUtil::GetDefaultLineComponentMaterial());
    // Of all the line kinds only open boundary edges are drawn, so a cut or an unwelded seam
    // stands out.
    Lines->bEnableWireframe = false;
    Lines->bEnableBoundaryEdges = true;
    Lines->BoundaryEdgeColor = FColor(15, 15, 200, 255);
    Lines->BoundaryEdgeThickness = 4.0f;
    Lines->bEnableUVSeams = false;
    Lines->bEnableNormalSeams = false;
    Lines->bEnableTangentSeams = false;
    Lines->bEnableColorSeams = false;
    // The provider is stored in the component and may be called after the preview is gone; the
    // weak pointer then makes it visit nothing.
    TWeakObjectPtr<UPreviewMesh> WeakPreview(Preview);
    Lines->SetWireframeSourceProvider([WeakPreview](const std::function<void(const UE::Geometry::FDynamicMesh3&)>& Visitor) {
        if (UPreviewMesh* Source = WeakPreview.Get())
            Source->ProcessMesh(Visitor);
    });
    return Lines;
}

void ShowPreviewResult(UPreviewMesh* Preview, UMeshWireframeComponent* Boundary, UE::Geometry::FDynamicMesh3&& Mesh)
{
    if (Preview)
        Preview->UpdatePreview(std::move(Mesh));
    // The lines read the preview's mesh through their provider, so they are told only after the
    // new mesh is in place.
    if (Boundary)
        Boundary->NotifyMeshChanged();
}

// Takes the targets as well, because hiding them was part of creating the previews. The boundary
// list is left to the caller.
void ReleaseTargetPreviews(std::vector<TObjectPtr<UPreviewMesh>>& Previews, const std::vector<TObjectPtr<UDynamicMeshSO>>& Targets)
{
    for (const TObjectPtr<UPreviewMesh>& Preview : Previews)
        if (Preview)
            Preview->Disconnect();
    Previews.clear();
    for (const TObjectPtr<UDynamicMeshSO>& Target : Targets)
        if (Target)
            Target->SetVisible(true);
}

void CreateTargetPreviews(UObject* Outer, UWorld* World, const std::vector<TObjectPtr<UDynamicMeshSO>>& Targets,
                          bool bGroupColors, std::vector<TObjectPtr<UPreviewMesh>>& Previews,
                          std::vector<TObjectPtr<UMeshWireframeComponent>>& Boundaries)
{
    for (const TObjectPtr<UDynamicMeshSO>& Target : Targets)
    {
        UPreviewMesh* Preview = CreateTargetPreview(Outer, World, Target.Get(), bGroupColors);
        Previews.push_back(Preview);
        // A null result is pushed too, so the same index keeps naming the same target in all
        // lists.
        Boundaries.push_back(CreateBoundaryLinesComponent(Preview));
        Target->SetVisible(false);
    }
}

// Compute is called once per preview, possibly on several threads at once, so it must touch only
// data belonging to its own index.
void ComputeTargetPreviews(const std::function<UE::Geometry::FDynamicMesh3(int32)>& Compute,
                           const std::vector<TObjectPtr<UPreviewMesh>>& Previews,
                           const std::vector<TObjectPtr<UMeshWireframeComponent>>& Boundaries)
{
    std::vector<UE::Geometry::FDynamicMesh3> Results(Previews.size());
    // The results are sized beforehand and each call fills its own element, so no lock is needed.
    // ParallelFor returns when all calls are done.
    ParallelFor("ParallelFor Task", int32(Results.size()), 1, [&](int32 Index) { Results[size_t(Index)] = Compute(Index); });
    // Previews and components are updated here, on the calling thread, and not inside the parallel
    // loop.
    for (size_t Index = 0; Index < Results.size(); ++Index)
        ShowPreviewResult(Previews[Index].Get(), Index < Boundaries.size() ? Boundaries[Index].Get() : nullptr,
                          std::move(Results[Index]));
}
} // namespace QK
