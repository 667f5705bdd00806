#pragma once

// The tool event hook the application installs: every message of a finished export reaches the
// screen through the tool messages, errors as user errors, warnings as user warnings, so that a
// failed export or dropped materials are never silent. The other tool events need no answer here.

#include "ZVToolEventHook.h"

class FZVToolMessagesEventHook : public FZVDefaultToolEventHook
{
public:
    /** Posts the messages, least severe first, so that the errors are the newest on screen and the
        last to make room when more messages arrive than fit. */
    void OnMeshesExported(ZV::ResultMessages& Messages) override;
};
