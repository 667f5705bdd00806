#pragma once

// UZVInputHandler: hands keyboard events to the hotkeys before the engine sees them, unless the
// ImGui interface wants the keyboard or text input. Other input passes through untouched.

#include "Application/ApplicationInput.h"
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

private:
    std::shared_ptr<IApplicationInputPreprocessor> Preprocessor;
};
