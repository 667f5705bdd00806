#pragma once

// The "Remesh" tool: the engine's remesh, with a target the panel edits as a triangle count, a
// percentage of the input's triangles or a percentage of its mean edge length; previews that follow
// every remesh setting; the scene's preview look without edge overlays; and a way back to defaults.

#include "BaseTools/RemeshMeshTool.h"

enum class ERemeshTargetType : int32
{
    TriangleCount = 0,
    /** A percentage of the input's triangle count. */
    Percentage = 1,
    /** A percentage of the input's mean edge length. */
    EdgeLength = 2,
};
DECLARE_ENUM(ERemeshTargetType);

class UZVRemeshMeshTool : public URemeshMeshTool
{
    OBJECT_BODY(UZVRemeshMeshTool, URemeshMeshTool)

    /** The engine Setup; then the target is derived from the input (percentage mode), the settings
        get the system's defaults and every remesh setting recomputes the preview when it changes. */
    void Setup() override;

    /** Restores BasicProperties' defaults and the system's, then applies the target. */
    virtual void ResetSettingsToDefaults();

    /** Turns the target members into BasicProperties' target and recomputes the preview. */
    void UpdateRemeshTarget();

    ERemeshTargetType TargetMode = ERemeshTargetType::Percentage;
    int32 TriangleCountTarget = 0;
    int32 TargetPercentage = 100;
    int32 EdgeLengthPercentage = 100;
    /** The input's triangle count (0 for an empty mesh). */
    int32 SourceTriangleCount = 0;
    /** The edge of an equilateral triangle of the input's mean triangle area (0 for an empty mesh). */
    double BaseEdgeLength = 0.0;

private:
    void ApplySystemDefaults();
};

class UZVRemeshMeshToolBuilder : public URemeshMeshToolBuilder
{
    OBJECT_BODY(UZVRemeshMeshToolBuilder, URemeshMeshToolBuilder)

    URemeshMeshTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
