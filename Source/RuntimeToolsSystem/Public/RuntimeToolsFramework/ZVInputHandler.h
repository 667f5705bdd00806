#pragma once

// UZVInputHandler: hands keyboard events to the hotkeys before the engine sees them, unless the
// ImGui interface wants the mouse, the keyboard or text input (a shortcut typed over a panel or an
// open popup is the interface's). Other input passes through untouched. A key-up always ends the
// hotkeys' pending chord of its key, also when the interface took it, so no chord stays stuck.

#include "Application/ApplicationInput.h"
#include "Delegates/Delegate.h"
#include "UObject/ObjectGlobals.h"

#include <memory>

class UZVInputHandler : public UObject
{
    OBJECT_BODY(UZVInputHandler, UObject)

    /** Registers the pre-processor with the window hooks. */
    virtual void Initialize();
    /** Unregisters it again. */
    virtual void Shutdown();

    /** The pre-processor's decision for one event: true when the hotkeys consumed it. */
    static bool PreprocessKeyEvent(const FApplicationInputEvent& Event);
    /** True while the interface wants the mouse or keyboard (as of its last frame) or text input. */
    static bool IsInterfaceTakingKeys();

private:
    static void ReleaseChordOfClaimedKeyUp(const FApplicationInputEvent& Event);

    std::shared_ptr<IApplicationInputPreprocessor> Preprocessor;
    FDelegateHandle KeyUpClaimedHandle;
};
