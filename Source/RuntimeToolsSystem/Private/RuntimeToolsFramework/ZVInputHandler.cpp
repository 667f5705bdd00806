/*
 * Feeds key presses and releases to the hotkey subsystem unless the interface is taking the
 * keyboard. Events arrive by two routes that Initialize sets up: a pre-processor for ordinary key
 * events, and a delegate for key-ups the interface has claimed. On both routes a release can still
 * end a pending chord, even while panels have the keys. Shutdown undoes both registrations.
 */
#include "RuntimeToolsFramework/ZVInputHandler.h"

#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"

#include "Application/ApplicationWindowHooks.h"
#include "FrameworkUI/ZVHotkeySubsystem.h"
#include "FrameworkUI/ZVInterfaceFrame.h"
#include "ImGuiModule.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVInputHandler, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
class FZVKeyboardPreprocessor : public IApplicationInputPreprocessor
{
public:
    bool HandleInputEvent(const FApplicationInputEvent& Event) override { return UZVInputHandler::PreprocessKeyEvent(Event); }
};
}

bool UZVInputHandler::PreprocessKeyEvent(const FApplicationInputEvent& Event)
{
    const bool bKeyDown = Event.Type == EApplicationInputEventType::KeyDown;
    const bool bKeyUp = Event.Type == EApplicationInputEventType::KeyUp;
    // Other event types are passed over with false, before any subsystem is looked up.
    if (!bKeyDown && !bKeyUp)
    {
        return false;
    }
    UZVHotkeySubsystem* Hotkeys = UZVHotkeySubsystem::GetInstance();
    if (!Hotkeys)
    {
        return false;
    }
    if (IsInterfaceTakingKeys())
    {
        // A chord pressed over the view may be released over a panel: its release still ends it, or
        // every later key-down would be swallowed as if the chord were held.
        if (bKeyUp)
        {
            Hotkeys->ReleasePendingKey(Event);
        }
        return false;
    }
    return bKeyDown ? Hotkeys->HandleKeyDown(Event) : Hotkeys->HandleKeyUp(Event);
}

bool UZVInputHandler::IsInterfaceTakingKeys()
{
    const UWorld* World = URuntimeToolsFrameworkSubsystem::GetCurrentTargetWorld();
    return IsInterfaceWantingInput() || FImGuiModule::Get().WantsTextInput(World);
}

void UZVInputHandler::ReleaseChordOfClaimedKeyUp(const FApplicationInputEvent& Event)
{
    // The delegate can fire while no hotkey subsystem exists; there is then no chord to end.
    if (UZVHotkeySubsystem* Hotkeys = UZVHotkeySubsystem::GetInstance())
    {
        Hotkeys->ReleasePendingKey(Event);
    }
}

void UZVInputHandler::Initialize()
{
    Preprocessor = std::make_shared<FZVKeyboardPreprocessor>();
    // The hooks get a raw pointer, while the Preprocessor member holds the object. It must stay
    // alive until Shutdown has removed it, which is why removal there comes before the reset.
    FApplicationWindowHooks::Get().AddInputPreprocessor(Preprocessor.get());
    // The interface sees input first; a key-up it keeps never reaches the pre-processor.
    KeyUpClaimedHandle = FImGuiModule::Get().OnKeyUpClaimed.AddStatic(&UZVInputHandler::ReleaseChordOfClaimedKeyUp);
}

void UZVInputHandler::Shutdown()
{
    if (Preprocessor)
    {
        FApplicationWindowHooks::Get().RemoveInputPreprocessor(Preprocessor.get());
        Preprocessor.reset();
    }
    // IsAvailable is asked before Get because the interface module may already be gone at
    // shutdown.
    if (KeyUpClaimedHandle.IsValid() && FImGuiModule::IsAvailable())
    {
        FImGuiModule::Get().OnKeyUpClaimed.Remove(KeyUpClaimedHandle);
    }
    // With the handle cleared and the pre-processor reset, a second Shutdown does nothing.
    KeyUpClaimedHandle = FDelegateHandle();
}
