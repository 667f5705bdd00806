// Undo and redo of one ModelGrid edit: the delta goes back through the editor's edit machine, which
// reports the touched keys, so the preview, the collision and the chunk set follow.

#include "Tools/ModelGridEditor/ModelGridEditChange.h"

#include "Tools/ModelGridEditor/ModelGridEditorState.h"
#include "Tools/ModelGridEditor/ModelGridEditorTool.h"

void FModelGrid_GridDeltaChange::Apply(UObject* Object)
{
    ApplyDelta(Object, false);
}

void FModelGrid_GridDeltaChange::Revert(UObject* Object)
{
    ApplyDelta(Object, true);
}

bool FModelGrid_GridDeltaChange::HasExpired(UObject* Object) const
{
    const auto* Tool = Cast<UModelGridEditorTool>(Object);
    return !IsValid(Tool) || !Tool->IsEditingGrid();
}

void FModelGrid_GridDeltaChange::ApplyDelta(UObject* Object, bool bRevert)
{
    auto* Tool = Cast<UModelGridEditorTool>(Object);
    if (!Delta || !IsValid(Tool) || !Tool->IsEditingGrid())
        return;
    Tool->GetEditorState()->EditMachine.ApplyDelta(*Delta, bRevert);
    Tool->OnGridDeltaApplied();
}
