/*
 * Runs synthetic input through whole application frames and offers helpers to type, tap keys and
 * locate interface parts. Input is only queued on the platform; nothing reacts until Frame runs
 * the application, the interface tick and the kit's drawing, in that order. The test tool's panel
 * edits static values, which SetUp resets and tests can read directly. Helpers that look into Dear
 * ImGui use the context of the game world, not whichever one is current.
 */
#include "InterfaceInputFixture.h"

#include "FrameworkUI/PanelWindows.h"
#include "FrameworkUI/ZVInterfaceFrame.h"
#include "ImGuiModule.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/TextWidgets.h"

#include "imgui_internal.h"

BEGIN_OBJECT_CLASS(UInputTestTool, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UInputTestToolBuilder, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UInputTestToolUI, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()

UInteractiveTool* UInputTestToolBuilder::BuildTool(const FToolBuilderState& State) const
{
    return NewObject<UInputTestTool>(State.ToolManager);
}

void UInputTestToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    // Ignores a missing tool or one of another class, leaving the panel empty and LastPanel
    // unchanged.
    if (!Tool || !Tool->IsA(UInputTestTool::StaticClass()))
        return;
    SetControlPanel(Panel);
    auto NameSource = std::make_shared<ZV::StringSource>();
    NameSource->Initialize([] { return Name; }, [](std::string Text) { Name = std::move(Text); }, {});
    Panel->AddWidget(std::make_shared<ZV::TextEntry>("Name", NameSource));
    auto ModeSource = std::make_shared<ZV::InlineEnumSource>();
    ModeSource->AddItem({0, "Fast"});
    ModeSource->AddItem({1, "Precise"});
    // The source keeps working on Mode itself, which is static and so outlives any panel that
    // refers to it.
    ModeSource->InitializeFromReference(&Mode, {});
    Panel->AddWidget(std::make_shared<ZV::EnumComboSelector>("Mode", ModeSource));
    // Held weakly, so that remembering the panel does not keep it alive after the tool has ended.
    LastPanel = Panel;
}

void FInterfaceInputFixture::SetUp()
{
    FToolsFrameworkFixture::SetUp();
    UGameInstance* Game = App->GetGameInstance();
    Hotkeys = Game->GetSubsystem<UZVHotkeySubsystem>();
    UZVToolUISubsystem* Interface = Game->GetSubsystem<UZVToolUISubsystem>();
    ASSERT_TRUE(Hotkeys && Interface);
    Hotkeys->InitializeHotkeys();
    UZVToolUISubsystem::SetInstance(Interface);
    Interface->InitializePanels();
    Interface->RegisterToolUIClasses();
    Interface->InitializeWidgetView(App->GetWorld());
    // Set only once the interface is ready, because Frame takes a non-null UI as the sign that it
    // may tick and draw it.
    UI = Interface;
    // These are static and would carry over edits from an earlier test.
    UInputTestToolUI::Name = "first";
    UInputTestToolUI::Mode = 0;
    Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UInputTestTool>(), "Input Test",
                                                      NewObject<UInputTestToolBuilder>(GetTransientPackage()));
    Frame();
    Frame();
}

void FInterfaceInputFixture::TearDown()
{
    // Tools is checked because tear-down also runs after a set-up that failed early.
    if (Tools && Tools->HaveActiveTool())
        Tools->CancelOrCompleteActiveTool(true);
    // Clears the global pointer before the base tear-down ends the application that owns the
    // subsystem.
    UZVToolUISubsystem::SetInstance(nullptr);
    FToolsFrameworkFixture::TearDown();
    // Has to follow the base tear-down, since the world is still alive before it.
    FImGuiModule::Get().GetContextManager().RemoveDeadWorlds();
    FImGuiDelegates::RemoveDeadWorlds();
}

void FInterfaceInputFixture::Frame()
{
    FToolsFrameworkFixture::Frame();
    if (!UI)
        return;  // the base set-up runs frames before the interface exists
    UI->Tick();
    FImGuiModule::Get().DrawWorldFrame(App->GetWorld(), FVector2D(800, 600), 1.0f / 60.0f);
}

void FInterfaceInputFixture::QueueKey(EApplicationInputEventType Type, const char* Key, bool bControl)
{
    FApplicationInputEvent Event;
    Event.Type = Type;
    Event.Key = FName(Key);
    // The event carries the fixture's current cursor position, so a key press does not also look
    // like a cursor move.
    Event.CursorPosition = Cursor();
    Event.Modifiers.bControl = bControl;
    Platform->Pending.push_back(Event);
}

// With bOneFrame both events are handled in the same frame; otherwise a full frame passes while
// the key is down. Either way the effects have had three frames to settle on return.
void FInterfaceInputFixture::Tap(const char* Key, bool bOneFrame)
{
    QueueKey(EApplicationInputEventType::KeyDown, Key);
    if (!bOneFrame)
        Frame();
    QueueKey(EApplicationInputEventType::KeyUp, Key);
    // Dear ImGui reports what it wants one frame late.
    for (int Index = 0; Index < 3; ++Index)
        Frame();
}

void FInterfaceInputFixture::TypeText(const char* Text)
{
    for (const char* Letter = Text; *Letter; ++Letter)
    {
        FApplicationInputEvent Event;
        Event.Type = EApplicationInputEventType::Character;
        // Sends one event per byte, so the text should be plain ASCII. The cast keeps bytes above
        // 127 from turning into negative codes.
        Event.Character = static_cast<unsigned char>(*Letter);
        Platform->Pending.push_back(Event);
    }
    Frame();
}

void FInterfaceInputFixture::StartTestTool()
{
    ASSERT_NE(Tools->BeginToolByName("Input Test"), nullptr);
    // The settings panel measures itself in its first frames.
    for (int Index = 0; Index < 4; ++Index)
        Frame();
}

ImGuiContext* FInterfaceInputFixture::InterfaceContext() const
{
    FImGuiWorldContext* Context = FImGuiModule::Get().GetContextManager().GetWorldContext(App->GetWorld());
    return Context ? Context->GetContext() : nullptr;
}

FVector2D FInterfaceInputFixture::SettingsRowCenter(int Row)
{
    const std::shared_ptr<ZV::ControlPanel> Panel = UInputTestToolUI::LastPanel.lock();
    ImGuiContext* Context = InterfaceContext();
    if (!Panel || !Context)
        return FVector2D(-1, -1);
    // The current context is global state in Dear ImGui. It is switched for the lookup and
    // restored on the single way out below, so other code does not end up drawing into the wrong
    // one.
    ImGuiContext* Previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(Context);
    char Name[PanelWindowNameSize];
    // The name is built from the title and the panel's address, so it must go through the same
    // function as the drawn window, and panels with equal titles stay distinct.
    FormatPanelWindowName(Name, "panel", Panel->GetTitle(), Panel.get());
    const ImGuiWindow* Window = ImGui::FindWindowByName(Name);
    FVector2D Center(-1, -1);
    if (Window)
    {
        const ImGuiStyle& Style = ImGui::GetStyle();
        const float RowHeight = ImGui::GetFrameHeight() + Style.ItemSpacing.y;
        // Rows are assumed to be one frame high plus spacing, with nothing above row 0. With a
        // frame height of 20 and a spacing of 4, row 1 is centred 24 + 10 = 34 below the top of
        // the content. The x position is 20 pixels inside the right edge, on the value part.
        Center = FVector2D(Window->ContentRegionRect.Max.x - 20.0f,
                           Window->ContentRegionRect.Min.y + RowHeight * float(Row) + ImGui::GetFrameHeight() * 0.5f);
    }
    ImGui::SetCurrentContext(Previous);
    return Center;
}

bool FInterfaceInputFixture::IsAnyPopupOpen()
{
    ImGuiContext* Context = InterfaceContext();
    return Context && Context->OpenPopupStack.Size > 0;
}

FVector2D FInterfaceInputFixture::MoveToOpenView()
{
    // Tries up to 72 spots, from the lower middle of the view rightwards and then upwards in steps
    // of 50. Each needs its own frame, because the interface decides whether it wants input from
    // the cursor position it last saw.
    for (double Y = 550; Y > 100; Y -= 50)
    {
        for (double X = 400; X < 800; X += 50)
        {
            Move(FVector2D(X, Y));
            Frame();
            if (!IsInterfaceWantingInput())
                return FVector2D(X, Y);
        }
    }
    // Marks the test as failed but does not stop it, so a position still has to be returned.
    ADD_FAILURE() << "the interface covers the whole view";
    return Center;
}

bool FInterfaceInputFixture::WantsTextInput() const
{
    return FImGuiModule::Get().WantsTextInput(App->GetWorld());
}
