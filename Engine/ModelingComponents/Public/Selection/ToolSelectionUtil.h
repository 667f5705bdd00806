#pragma once

// ToolSelectionUtil: how a tool makes an object it created the selection, through the tool manager's
// transactions interface, so that the tool needs to know nothing of the application's selection.

class AActor;
class UInteractiveToolManager;

namespace ToolSelectionUtil
{
/** Replaces the selection by Actor; nothing happens without a tool manager or an actor. */
void SetNewActorSelection(UInteractiveToolManager* ToolManager, AActor* Actor);
} // namespace ToolSelectionUtil
