#pragma once

// UZVAcceptCancelPanel: the small toolbar centred on the bottom edge that ends the active tool:
// "Accept" and "Cancel" for a tool with an accept step, "Complete" for one without, hidden when no
// tool runs. Buttons are rebuilt only when that state changes, so they stay the same widgets while
// a tool runs.

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include <memory>

namespace ZV
{
class Toolbar;
}

class UZVAcceptCancelPanel : public UObject
{
    OBJECT_BODY(UZVAcceptCancelPanel, UObject)

    /** What the toolbar shows. */
    enum class EState : uint8
    {
        NoTool = 0,
        AcceptCancel = 1,
        Complete = 2,
    };

    UZVAcceptCancelPanel();
    ~UZVAcceptCancelPanel() override;

    /** Once per frame: works out the state from the active left-side tool and, only when it
        differs from CurrentState, rebuilds (and shows or hides) Toolbar. Needs Toolbar set. */
    void Update();

    /** The state the tools framework is in now; NoTool without a tools context or tool manager. */
    static EState ComputeState();

    /** Made, hidden and put in the root list by the tool-UI subsystem. */
    std::shared_ptr<ZV::Toolbar> Toolbar;
    /** An EState value. */
    uint8 CurrentState = 0;
};
