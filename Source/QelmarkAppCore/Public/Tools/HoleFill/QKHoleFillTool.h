#pragma once

// The "Fill Holes" tool: the engine's hole fill with the scene's preview look, fill triangles that
// carry no UVs in any UV layer (in every preview and in the committed mesh), a compacted commit
// under the undo step "Hole Fill Tool", and a way back to the default settings. Hole picking, the
// fill types, the statistics and the settings kept between runs are the engine tool's.

#include "BaseTools/HoleFillTool.h"

#include <vector>

class UQKHoleFillTool : public UHoleFillTool
{
    OBJECT_BODY(UQKHoleFillTool, UHoleFillTool)

    /** The engine set-up; then the preview gets the scene's look and reports each new result. */
    void Setup() override;
    /** The engine tick; then a new preview result loses the UVs of its fill triangles. */
    void OnTick(float DeltaTime) override;

    /** Restores both option sets to their class defaults; the statistics stay as they are. */
    virtual void ResetSettingsToDefaults();

    /** Unsets FillTriangles in every UV layer of Mesh, freeing UV elements nothing uses any more.
        The triangles come from the fill's own record rather than from comparing with the input's
        IDs: IDs freed during a fill (isolated triangles removed, the surround remeshed) can be
        reused by it, so a comparison could miss fill triangles or strip input ones. */
    static void ClearNewTriangleUVs(UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& FillTriangles);

protected:
    /** Clears the fill's UVs, compacts and commits Result as one undo step "Hole Fill Tool". */
    void CommitResult(UE::Geometry::FDynamicMesh3& Result, const std::vector<int32>& FillTriangles) override;

    /** Set when the preview shows a new result; the next tick clears that result's fill UVs. */
    bool bPreviewMeshUpdated = false;
};

class UQKHoleFillToolBuilder : public UHoleFillToolBuilder
{
    OBJECT_BODY(UQKHoleFillToolBuilder, UHoleFillToolBuilder)

    /** A UQKHoleFillTool in the scene state's tool manager; targets are the engine builder's. */
    USingleSelectionMeshEditingTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
