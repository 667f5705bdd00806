#pragma once

// The "Fill Holes" tool: the engine's hole fill with the scene's preview look, fill triangles that
// carry no UVs in any UV layer (in the preview and in the committed mesh), a compacted commit under
// "Hole Fill Tool", and a way back to the default settings.

#include "BaseTools/HoleFillTool.h"

#include <vector>

class UZVHoleFillTool : public UHoleFillTool
{
    OBJECT_BODY(UZVHoleFillTool, UHoleFillTool)

    /** The engine Setup; then the preview gets the scene's look and reports each new result. */
    void Setup() override;
    /** The engine tick; then a new preview result loses the UVs of its fill triangles. */
    void OnTick(float DeltaTime) override;

    /** Restores both option sets to their defaults; the statistics stay as they are. */
    virtual void ResetSettingsToDefaults();

    /** Unsets FillTriangles in every UV layer of Mesh, freeing UV elements nothing uses any more.
        The triangles come from the fill's own record: triangle IDs freed during a fill can be
        reused by it, so comparing with the input's IDs could miss or mistake fill triangles. */
    static void ClearNewTriangleUVs(UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& FillTriangles);

protected:
    void CommitResult(UE::Geometry::FDynamicMesh3& Result, const std::vector<int32>& FillTriangles) override;

    bool bPreviewMeshUpdated = false;
};

class UZVHoleFillToolBuilder : public UHoleFillToolBuilder
{
    OBJECT_BODY(UZVHoleFillToolBuilder, UHoleFillToolBuilder)

    USingleSelectionMeshEditingTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
