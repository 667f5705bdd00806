#include "RuntimeToolsFramework/ZVInputHandler.h"

#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"

#include "Application/ApplicationWindowHooks.h"
#include "FrameworkUI/ZVHotkeySubsystem.h"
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
    if (!bKeyDown && !bKeyUp)
    {
        return false;
    }
    const UWorld* World = URuntimeToolsFrameworkSubsystem::GetCurrentTargetWorld();
    const FImGuiModule& ImGui = FImGuiModule::Get();
    if (ImGui.WantsKeyboard(World) || ImGui.WantsTextInput(World))
    {
        return false;
    }
    UZVHotkeySubsystem* Hotkeys = UZVHotkeySubsystem::GetInstance();
    if (!Hotkeys)
    {
        return false;
    }
    return bKeyDown ? Hotkeys->HandleKeyDown(Event) : Hotkeys->HandleKeyUp(Event);
}

void UZVInputHandler::Initialize()
{
    Preprocessor = std::make_shared<FZVKeyboardPreprocessor>();
    FApplicationWindowHooks::Get().AddInputPreprocessor(Preprocessor.get());
}

void UZVInputHandler::Shutdown()
{
    if (Preprocessor)
    {
        FApplicationWindowHooks::Get().RemoveInputPreprocessor(Preprocessor.get());
        Preprocessor.reset();
    }
}
