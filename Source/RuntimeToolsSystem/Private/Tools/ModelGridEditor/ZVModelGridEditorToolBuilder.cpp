// Finding the grid the scene's ModelGrid editor works on; without one it starts on a new grid.

#include "Tools/ModelGridEditor/ZVModelGridEditorToolBuilder.h"

#include "Engine/World.h"
#include "GridActor/ZVModelGridActor.h"
#include "InteractiveToolManager.h"
#include "Tools/ModelGridEditor/RuntimeModelGridEditorTool.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVModelGridEditorToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

AZVModelGridActor* UZVModelGridEditorToolBuilder::FindTargetGridActor(const FToolBuilderState& SceneState)
{
    // A selected grid wins only when it is the sole selection. With two actors selected, or one
    // that is not a grid, the search falls through to the world's actors.
    if (SceneState.SelectedActors.size() == 1)
    {
        if (AZVModelGridActor* Selected = Cast<AZVModelGridActor>(SceneState.SelectedActors.front()))
        {
            return Selected;
        }
    }
    if (!SceneState.World)
    {
        return nullptr;
    }
    // The first grid that passes the tests is taken, so with several grids in the scene and none
    // selected, the world's actor order decides.
    for (const TObjectPtr<AActor>& Actor : SceneState.World->GetActors())
    {
        AZVModelGridActor* GridActor = Cast<AZVModelGridActor>(Actor.Get());
        // An object that undo took out of the scene keeps its actor, unregistered, for a redo.
        const USceneComponent* Root = GridActor ? GridActor->GetRootComponent() : nullptr;
        // The root can be null, so it is tested before its registration is asked for.
        if (GridActor && !GridActor->IsActorBeingDestroyed() && Root && Root->IsRegistered())
        {
            return GridActor;
        }
    }
    return nullptr;
}

bool UZVModelGridEditorToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    // No grid is required: BuildTool sets a target only when the search finds one.
    return true;
}

UInteractiveTool* UZVModelGridEditorToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    UModelGridEditorTool* Tool = NewObject<URuntimeModelGridEditorTool>(SceneState.ToolManager);
    Tool->SetWorld(SceneState.World);
    if (AZVModelGridActor* Target = FindTargetGridActor(SceneState))
    {
        Tool->SetTargetGridActor(Target);
    }
    return Tool;
}
