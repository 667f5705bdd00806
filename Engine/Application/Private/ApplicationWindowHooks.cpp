/*
 * Keeps one shared registry through which a window platform offers its input and its finished
 * frame to other code. Input events go to the registered preprocessors in the order they were
 * added, and the returned bool tells the caller whether one of them consumed the event. Overlay
 * callbacks are stored as pairs of id and function, so a caller removes its own with the id it got
 * back.
 */
#include "Application/ApplicationWindowHooks.h"

#include <algorithm>

FApplicationWindowHooks& FApplicationWindowHooks::Get()
{
    static FApplicationWindowHooks Instance;
    return Instance;
}

void FApplicationWindowHooks::AddInputPreprocessor(IApplicationInputPreprocessor* Preprocessor)
{
    // Null and repeated registrations are ignored, so one event does not reach the same
    // preprocessor twice.
    if (Preprocessor && std::find(Preprocessors.begin(), Preprocessors.end(), Preprocessor) == Preprocessors.end())
    {
        Preprocessors.push_back(Preprocessor);
    }
}

void FApplicationWindowHooks::RemoveInputPreprocessor(IApplicationInputPreprocessor* Preprocessor)
{
    Preprocessors.erase(std::remove(Preprocessors.begin(), Preprocessors.end(), Preprocessor), Preprocessors.end());
}

bool FApplicationWindowHooks::PreprocessInput(const FApplicationInputEvent& Event) const
{
    // A modal preprocessor sees the event first, and the event counts as consumed whatever it
    // answers. The others still hear releases and focus changes, so a key they saw go down does
    // not stay down for them.
    if (ModalPreprocessor)
    {
        ModalPreprocessor->HandleInputEvent(Event);
        const bool bLetsGo = Event.Type == EApplicationInputEventType::KeyUp ||
                             Event.Type == EApplicationInputEventType::MouseButtonUp ||
                             Event.Type == EApplicationInputEventType::FocusChanged;
        for (IApplicationInputPreprocessor* Preprocessor : Preprocessors)
        {
            if (bLetsGo && Preprocessor != ModalPreprocessor)
            {
                Preprocessor->HandleInputEvent(Event);
            }
        }
        return true;
    }
    for (IApplicationInputPreprocessor* Preprocessor : Preprocessors)
    {
        if (Preprocessor->HandleInputEvent(Event))
        {
            return true;
        }
    }
    return false;
}

int32 FApplicationWindowHooks::AddOverlayDrawCallback(std::function<void(FIntPoint)> Callback)
{
    const int32 Id = NextCallbackId++;
    OverlayCallbacks.emplace_back(Id, std::move(Callback));
    return Id;
}

void FApplicationWindowHooks::RemoveOverlayDrawCallback(int32 CallbackId)
{
    OverlayCallbacks.erase(std::remove_if(OverlayCallbacks.begin(), OverlayCallbacks.end(),
                                          [CallbackId](const auto& Entry) { return Entry.first == CallbackId; }),
                           OverlayCallbacks.end());
}

void FApplicationWindowHooks::RunOverlayDrawCallbacks(FIntPoint ViewportSize) const
{
    for (const auto& Entry : OverlayCallbacks)
    {
        Entry.second(ViewportSize);
    }
}
