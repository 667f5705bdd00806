#pragma once

// The preview machinery the split and weld tools share: one preview mesh per target object, shown
// in the target's place while the tool runs, with the preview's open boundary edges drawn as blue
// lines that follow every preview update; and the hand-over of a worker's result to its preview.

#include "DynamicMesh/DynamicMesh3.h"
#include "UObject/ObjectPtr.h"

#include <functional>
#include <vector>

class UDynamicMeshSO;
class UMeshWireframeComponent;
class UObject;
class UPreviewMesh;
class UWorld;

namespace QK
{
/** A preview in World at Target's transform holding a copy of its mesh, with the scene's preview
    look (flat shading; triangles coloured by group when bGroupColors). */
UPreviewMesh* CreateTargetPreview(UObject* Outer, UWorld* World, UDynamicMeshSO* Target, bool bGroupColors);

/** The boundary lines of Preview: owned by its actor, attached to its mesh component, reading its
    current mesh (blue, 4 pixels, no other edge kinds). */
UMeshWireframeComponent* CreateBoundaryLinesComponent(UPreviewMesh* Preview);

/** Puts Mesh into Preview (full update) and has Boundary rebuild its lines; either may be null. */
void ShowPreviewResult(UPreviewMesh* Preview, UMeshWireframeComponent* Boundary, UE::Geometry::FDynamicMesh3&& Mesh);

/** One preview (CreateTargetPreview) and its boundary lines per target, appended to Previews and
    Boundaries in target order; each target is hidden behind its preview. */
void CreateTargetPreviews(UObject* Outer, UWorld* World, const std::vector<TObjectPtr<UDynamicMeshSO>>& Targets,
                          bool bGroupColors, std::vector<TObjectPtr<UPreviewMesh>>& Previews,
                          std::vector<TObjectPtr<UMeshWireframeComponent>>& Boundaries);

/** Runs Compute for every preview index on worker threads, then hands each result to its preview
    on the calling thread, after every worker finished, so no preview update can be lost. */
void ComputeTargetPreviews(const std::function<UE::Geometry::FDynamicMesh3(int32)>& Compute,
                           const std::vector<TObjectPtr<UPreviewMesh>>& Previews,
                           const std::vector<TObjectPtr<UMeshWireframeComponent>>& Boundaries);

/** The settings-watch reaction of the preview tools: every preview is recomputed at the next tick. */
template <class ToolType>
void InvalidatePreviews(ToolType* Tool)
{
    Tool->bPreviewsValid = false;
}

/** Disconnects every preview and empties the list; shows every target still in the scene again. */
void ReleaseTargetPreviews(std::vector<TObjectPtr<UPreviewMesh>>& Previews, const std::vector<TObjectPtr<UDynamicMeshSO>>& Targets);
} // namespace QK
