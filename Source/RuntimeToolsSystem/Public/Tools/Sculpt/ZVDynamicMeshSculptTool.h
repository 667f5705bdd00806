#pragma once

// The "Sculpt" tool: the engine's dynamic-mesh sculpting, with the application's two extra settings
// (remeshing while smoothing, and the triangle density inside the brush) that drive the engine's
// own options, settings kept between runs, and a way back to the default settings.

#include "BaseTools/DynamicMeshSculptTool.h"

class UZVDynamicMeshSculptToolExtendedSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVDynamicMeshSculptToolExtendedSettings, UInteractiveToolPropertySet)

    /** Shift-smoothing remeshes too (the engine's detail-preserving smooth is its opposite). */
    bool bEnableRemeshInSmoothing = true;
    /** Triangle density inside the brush, -5..5; higher is denser (smaller triangles). */
    int32 RemeshTargetSize = 0;
};

class UZVDynamicMeshSculptTool : public UDynamicMeshSculptTool
{
    OBJECT_BODY(UZVDynamicMeshSculptTool, UDynamicMeshSculptTool)

    /** The engine Setup; then the extended settings (restored from the last run) and the watchers
        that map them onto the engine's smoothing and triangle-size options. */
    void Setup() override;
    /** Keeps the extended settings for the next run, then the engine Shutdown. */
    void Shutdown(EToolShutdownType ShutdownType) override;

    /** Restores the defaults of every set, except the chosen brush and "Freeze Target"; the brush
        size, a structure, is not part of the reset. */
    virtual void ResetSettingsToDefaults();

    TObjectPtr<UZVDynamicMeshSculptToolExtendedSettings> ExtendedSettings;

protected:
    void ApplyRemeshInSmoothing(bool bEnable);
    void ApplyRemeshTargetSize(int32 TargetSize);
};

class UZVDynamicMeshSculptToolBuilder : public UDynamicMeshSculptToolBuilder
{
    OBJECT_BODY(UZVDynamicMeshSculptToolBuilder, UDynamicMeshSculptToolBuilder)

    UDynamicMeshSculptTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
