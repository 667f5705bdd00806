/*
 * Extends the polygon editing tool with a property set of its own and a reference to the world it
 * works in. The builder creates the tool and stores the world in it, and the tool's setup then
 * adds the property set to those of the base class.
 */
#include "Tools/PolyEdit/ZVPolyEditTool.h"

#include "InteractiveToolManager.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVPolyEditToolProperties, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVPolyEditTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(RuntimeProperties, CPF_BlueprintVisible | CPF_BlueprintReadOnly)
    OBJECT_PROPERTY(LocalTargetWorld)
    OBJECT_FUNCTION(BeginCutFacesAction)
    OBJECT_FUNCTION(BeginExtrudeAction)
    OBJECT_FUNCTION(BeginInsetAction)
    OBJECT_FUNCTION(BeginOutsetAction)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVPolyEditToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UZVPolyEditTool::Setup()
{
    UEditMeshPolygonsTool::Setup();
    // The set is created with the tool as its outer and registered as a property source after the
    // base class has been set up.
    RuntimeProperties = NewObject<UZVPolyEditToolProperties>(this);
    AddToolPropertySource(RuntimeProperties.Get());
}

UEditMeshPolygonsTool* UZVPolyEditToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    UZVPolyEditTool* Tool = NewObject<UZVPolyEditTool>(SceneState.ToolManager);
    Tool->LocalTargetWorld = SceneState.World;
    return Tool;
}
