/*
 * Posts the outcome of a mesh export as tool messages, walking the list from its end so that the
 * first entry is posted last and, with the newest drawn on top, heads the window.
 */
#include "FrameworkUI/ZVToolMessagesEventHook.h"

#include "FrameworkUI/ZVToolMessages.h"
#include "ZorvaneCore/ResultMessages.h"

namespace
{
EToolMessageLevel LevelOf(const ZV::ResultMessage& Message)
{
    // Severities above Error, if there are any, also count as errors.
    if (Message.Severity >= ZV::ResultMessage::Error)
    {
        return EToolMessageLevel::UserError;
    }
    return Message.Severity == ZV::ResultMessage::Warning ? EToolMessageLevel::UserWarning
                                                          : EToolMessageLevel::UserNotification;
}
}

void FZVToolMessagesEventHook::OnMeshesExported(ZV::ResultMessages& Messages)
{
    // The list comes most severe first.
    for (size_t Index = Messages.size(); Index-- > 0;)
    {
        FZVToolMessages::Get().Post(FText::FromString(Messages[Index].Text), LevelOf(Messages[Index]));
    }
}
