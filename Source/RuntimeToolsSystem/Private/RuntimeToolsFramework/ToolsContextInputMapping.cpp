#include "RuntimeToolsFramework/ToolsContextInputMapping.h"

#include "Application/ApplicationWindowHooks.h"
#include "Components/InputComponent.h"

#include <array>
#include <utility>

namespace
{
// Key name -> action name.
const std::array<std::pair<const char*, const char*>, 7> ActionMappings = {{
    {"LeftMouseButton", "LeftMouseButtonAction"},
    {"MiddleMouseButton", "StandardMiddleMouseButton"},
    {"RightMouseButton", "StandardRightMouseButton"},
    {"LeftAlt", "StandardAltButton"},
    {"RightAlt", "StandardAltButton"},
    {"Enter", "ActiveToolAccept"},
    {"Escape", "ActiveToolExit"},
}};

FName FindAction(const FName& Key)
{
    for (const auto& [KeyName, Action] : ActionMappings)
    {
        if (Key == FName(KeyName))
        {
            return FName(Action);
        }
    }
    return FName();
}

bool IsMapped(const FName& Key)
{
    for (const auto& Mapping : ActionMappings)
    {
        if (Key == FName(Mapping.first))
        {
            return true;
        }
    }
    return false;
}

bool IsPress(EApplicationInputEventType Type)
{
    return Type == EApplicationInputEventType::KeyDown || Type == EApplicationInputEventType::MouseButtonDown;
}

bool IsRelease(EApplicationInputEventType Type)
{
    return Type == EApplicationInputEventType::KeyUp || Type == EApplicationInputEventType::MouseButtonUp;
}
}

FApplicationCursorSample ZV::SampleApplicationCursor()
{
    const FApplicationInputState& State = FApplicationWindowHooks::Get().GetInputState();
    FApplicationCursorSample Sample;
    Sample.Position = State.GetCursorPosition();
    Sample.bLeftShift = State.IsKeyDown(FName("LeftShift"));
    Sample.bCtrl = State.IsKeyDown(FName("LeftControl")) || State.IsKeyDown(FName("RightControl"));
    Sample.bAlt = State.IsKeyDown(FName("LeftAlt")) || State.IsKeyDown(FName("RightAlt"));
    Sample.bCmd = State.IsKeyDown(FName("LeftCommand")) || State.IsKeyDown(FName("RightCommand"));
    return Sample;
}

void ZV::DispatchToolsContextInput(UInputComponent& Input, FVector2D& LastCursor)
{
    const FApplicationInputState& State = FApplicationWindowHooks::Get().GetInputState();
    for (const auto& [Event, bConsumed] : State.GetFrameEvents())
    {
        if (bConsumed || !(IsPress(Event.Type) || IsRelease(Event.Type)))
        {
            continue;
        }
        if (IsMapped(Event.Key))
        {
            Input.ProcessAction(FindAction(Event.Key), IsPress(Event.Type) ? IE_Pressed : IE_Released);
        }
    }
    const FVector2D Cursor = State.GetCursorPosition();
    const FVector2D Delta = Cursor - LastCursor;
    LastCursor = Cursor;
    Input.ProcessAxis(FName("MouseMovementX"), float(Delta.X));
    Input.ProcessAxis(FName("MouseMovementY"), float(-Delta.Y));
}
