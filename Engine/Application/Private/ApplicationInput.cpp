#include "Application/ApplicationInput.h"

void FApplicationInputState::BeginFrame()
{
    PressedThisFrame.clear();
    ReleasedThisFrame.clear();
    FrameEvents.clear();
    WheelDelta = 0.0f;
}

void FApplicationInputState::ApplyEvent(const FApplicationInputEvent& Event, bool bConsumed)
{
    FrameEvents.emplace_back(Event, bConsumed);
    Modifiers = Event.Modifiers;
    switch (Event.Type)
    {
    case EApplicationInputEventType::KeyDown:
    case EApplicationInputEventType::MouseButtonDown:
        // Keys without a name (codes the engine does not know) would all alias one held "None" key.
        if (!bConsumed && !Event.Key.IsNone() && HeldKeys.insert(Event.Key).second)
        {
            PressedThisFrame.insert(Event.Key);
        }
        break;
    case EApplicationInputEventType::KeyUp:
    case EApplicationInputEventType::MouseButtonUp:
        // Releases always count, so a press the engine saw never stays held after a consumed release.
        if (HeldKeys.erase(Event.Key) != 0)
        {
            ReleasedThisFrame.insert(Event.Key);
        }
        break;
    case EApplicationInputEventType::MouseMove:
        CursorPosition = Event.CursorPosition;
        break;
    case EApplicationInputEventType::MouseWheel:
        if (!bConsumed)
        {
            WheelDelta += Event.WheelDelta;
        }
        break;
    case EApplicationInputEventType::FocusChanged:
        bHasFocus = Event.bFocused;
        if (!bHasFocus)
        {
            // Releases that happen while another window has focus never arrive: release everything
            // now, and say so, so code waiting for a release sees one.
            ReleasedThisFrame.insert(HeldKeys.begin(), HeldKeys.end());
            HeldKeys.clear();
        }
        break;
    case EApplicationInputEventType::KeyRepeat:
    case EApplicationInputEventType::Character:
        break;
    }
}
