#pragma once

// The "Add Box" tool: the engine's primitive-placing tool making boxes, shown with the scene's
// selection look, placed on the scene objects under the cursor, and with a way back to the
// default box settings.

#include "BaseTools/AddPrimitiveTool.h"

class UZVAddBoxPrimitiveTool : public UAddPrimitiveTool
{
    OBJECT_BODY(UZVAddBoxPrimitiveTool, UAddPrimitiveTool)

    /** Box shape settings, objects named "Box", display name "Create Box". */
    UZVAddBoxPrimitiveTool();

    /** The engine Setup, then the preview shown flat-shaded with the scene's selection material,
        which also becomes the material of the created boxes. */
    void Setup() override;
    /** An axis-aligned grid box centred at the origin: Depth along X, Width along Y, Height along
        Z, each side split into its subdivision count of quads; one group per quad in PerQuad mode. */
    void GenerateMesh(UE::Geometry::FDynamicMesh3& OutMesh) const override;
    /** The nearest scene object under the ray (through the scene subsystem). */
    bool HitTestScene(const FRay& WorldRay, FVector& OutPosition, FVector& OutNormal) const override;

    /** Restores the box settings' defaults and rebuilds the preview. */
    virtual void ResetSettingsToDefaults();
    /** Tells the engine tool that the settings changed (no set, no property): the preview is rebuilt. */
    virtual void NotifySettingsModified();
};

class UZVAddBoxPrimitiveToolBuilder : public UAddPrimitiveToolBuilder
{
    OBJECT_BODY(UZVAddBoxPrimitiveToolBuilder, UAddPrimitiveToolBuilder)

    /** A new tool with the state's tool manager as outer, placing into the state's world. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
