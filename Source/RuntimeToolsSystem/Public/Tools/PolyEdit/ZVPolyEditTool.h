#pragma once

// The polygon-edit tool: the engine's face editing in the scene's world, with its four actions
// callable by name (extrude, inset, outset, cut faces).

#include "BaseTools/EditMeshPolygonsTool.h"

/** The tool's own settings; it has none yet, the engine's sets carry the options. */
class UZVPolyEditToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVPolyEditToolProperties, UInteractiveToolPropertySet)
};

class UZVPolyEditTool : public UEditMeshPolygonsTool
{
    OBJECT_BODY(UZVPolyEditTool, UEditMeshPolygonsTool)

    /** The engine Setup, then RuntimeProperties as a property source. */
    void Setup() override;
    /** The world the builder gave. */
    UWorld* GetWorld() const override { return LocalTargetWorld.Get(); }

    void BeginCutFacesAction() { RequestAction(EEditMeshPolygonsToolActions::CutFaces); }
    void BeginExtrudeAction() { RequestAction(EEditMeshPolygonsToolActions::Extrude); }
    void BeginInsetAction() { RequestAction(EEditMeshPolygonsToolActions::Inset); }
    void BeginOutsetAction() { RequestAction(EEditMeshPolygonsToolActions::Outset); }

    TObjectPtr<UZVPolyEditToolProperties> RuntimeProperties;
    TObjectPtr<UWorld> LocalTargetWorld;
};

class UZVPolyEditToolBuilder : public UEditMeshPolygonsToolBuilder
{
    OBJECT_BODY(UZVPolyEditToolBuilder, UEditMeshPolygonsToolBuilder)

    /** A new UZVPolyEditTool (tool manager as outer) that works in the state's world. */
    UEditMeshPolygonsTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
