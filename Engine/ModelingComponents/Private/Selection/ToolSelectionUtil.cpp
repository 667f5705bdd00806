// Selection changes requested by tools.
#include "Selection/ToolSelectionUtil.h"

#include "InteractiveToolManager.h"
#include "ToolContextInterfaces.h"

// Null arguments leave the current selection untouched, so a null actor does not clear it.
// Otherwise the request asks for Actor to replace everything selected.
void ToolSelectionUtil::SetNewActorSelection(UInteractiveToolManager* ToolManager, AActor* Actor)
{
    if (!ToolManager || !Actor)
    {
        return;
    }
    FSelectedObjectsChangeList Change;
    Change.ModificationType = ESelectedObjectsModificationType::Replace;
    Change.Actors.push_back(Actor);
    ToolManager->RequestSelectionChange(Change);
}
