#pragma once

// FApplicationWindowHooks: where the UI layer plugs into the window: input pre-processors see events
// before the engine, overlay draw callbacks run after the scene is drawn (GL context current,
// framebuffer bound, before the frame is shown), and dropped files are announced with their paths.
// One instance per process, shared by the window and the renderer.

#include "Application/ApplicationInput.h"
#include "Delegates/Delegate.h"

#include <functional>

class FApplicationWindowHooks
{
public:
    static FApplicationWindowHooks& Get();

    /** Pre-processors are asked in order of registration; the first that consumes an event stops it. */
    void AddInputPreprocessor(IApplicationInputPreprocessor* Preprocessor);
    void RemoveInputPreprocessor(IApplicationInputPreprocessor* Preprocessor);
    /** True when a pre-processor consumed the event. */
    bool PreprocessInput(const FApplicationInputEvent& Event) const;
    /** While set (a modal interaction), only Modal hears input and consumes all of it; releases and
        focus changes still reach the other pre-processors too, so what they saw pressed is let go. */
    void SetModalInputPreprocessor(IApplicationInputPreprocessor* Modal) { ModalPreprocessor = Modal; }

    /** Called with the viewport size in pixels after the scene of each drawn frame. */
    int32 AddOverlayDrawCallback(std::function<void(FIntPoint ViewportSize)> Callback);
    void RemoveOverlayDrawCallback(int32 CallbackId);
    void RunOverlayDrawCallbacks(FIntPoint ViewportSize) const;

    /** Broadcast with the absolute paths of files dropped on the window. */
    TMulticastDelegate<void(const std::vector<FString>&)> OnFilesDropped;

    /** The engine's view of the window's input. */
    FApplicationInputState& GetInputState() { return InputState; }

private:
    std::vector<IApplicationInputPreprocessor*> Preprocessors;
    IApplicationInputPreprocessor* ModalPreprocessor = nullptr;
    std::vector<std::pair<int32, std::function<void(FIntPoint)>>> OverlayCallbacks;
    int32 NextCallbackId = 1;
    FApplicationInputState InputState;
};
