#pragma once

// The draw-polygon tool: the engine's polygon drawing with the scene's standard mesh material, and the
// draw mode kept as a plain number that scripts can set.

#include "BaseTools/DrawPolygonTool.h"

/** The draw modes, by the numbers SelectedPolygonType holds (the same as the engine's). */
enum class EZVDrawPolygonType : uint8
{
    Freehand = 0,
    Circle = 1,
    Square = 2,
    Rectangle = 3,
    RoundedRectangle = 4,
    HoleyCircle = 5,
};
DECLARE_ENUM(EZVDrawPolygonType);

class UZVDrawPolygonToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVDrawPolygonToolProperties, UInteractiveToolPropertySet)

    /** An EZVDrawPolygonType value; a change is written into the engine's PolygonDrawMode. */
    int32 SelectedPolygonType = 0;
};

class UZVDrawPolygonTool : public UDrawPolygonTool
{
    OBJECT_BODY(UZVDrawPolygonTool, UDrawPolygonTool)

    /** The engine Setup; then new objects get the scene's standard material, and RuntimeProperties
        starts from the engine's draw mode and writes its changes back into it. */
    void Setup() override;

    TObjectPtr<UZVDrawPolygonToolProperties> RuntimeProperties;
};

class UZVDrawPolygonToolBuilder : public UDrawPolygonToolBuilder
{
    OBJECT_BODY(UZVDrawPolygonToolBuilder, UDrawPolygonToolBuilder)

    /** A new UZVDrawPolygonTool (tool manager as outer) with the state's world. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
