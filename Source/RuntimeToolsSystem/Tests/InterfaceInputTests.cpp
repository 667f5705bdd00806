// Keys and clicks through the whole input path: what the interface takes stays with it, and
// shortcuts and the active tool's keys act only on what it leaves.

#include "InterfaceInputFixture.h"

#include "FrameworkUI/ZVInterfaceFrame.h"
#include "InputCoreTypes.h"

#include <functional>

namespace
{
using EType = EApplicationInputEventType;

// The main menu bar runs along the top of the window.
const FVector2D OverMenuBar(400, 8);

// Drives queued keys and pointer moves through the application and counts how often registered
// commands run. Each shortcut test adds Ctrl commands that bump a counter, places the pointer over
// the menu bar or the open view, then queues key-down and key-up with a frame after each so that
// the input is processed in that order. The tool tests use the plain input fixture and watch the
// active tool instead.
class FShortcutRoutingTest : public FInterfaceInputFixture
{
protected:
    /** A Ctrl+Key command of the application's group. */
    void AddCommand(const FString& Name, const FKey& Key, std::function<void()> Execute)
    {
        // The enabled check returns true at all times, so a counter that stays at zero points to
        // the input routing and not to a disabled command.
        Hotkeys->RegisterHotkeyAction(Name, Key, EModifierKey::Control, std::move(Execute), [] { return true; },
                                      FText::FromString(Name), FText::FromString(Name), 0, nullptr);
    }
};

TEST_F(FInterfaceInputFixture, EnterAndEscapeInASettingsFieldLeaveTheToolRunning)
{
    struct FCase
    {
        const char* Key;
        bool bOneFrame;
        const char* ExpectedName;
    };
    // Enter keeps the typed text and Escape brings back "first". Each is tried with press and
    // release in one frame and in two, since both timings must end the field's editing without
    // reaching the tool.
    const FCase Cases[] = {
        {"Enter", true, "typed"}, {"Enter", false, "typed"}, {"Escape", true, "first"}, {"Escape", false, "first"}};
    StartTestTool();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Key) + (Case.bOneFrame ? ", one frame" : ", two frames"));
        // The name is static and outlives a case, so it is set back here; the frame lets the panel
        // take it up before the click.
        UInputTestToolUI::Name = "first";
        Frame();
        Click(SettingsRowCenter(0));
        ASSERT_TRUE(WantsTextInput()) << "the field has the keyboard";
        TypeText("typed");

        Tap(Case.Key, Case.bOneFrame);

        EXPECT_FALSE(WantsTextInput());
        EXPECT_TRUE(Tools->HaveActiveTool());
        EXPECT_EQ(UInputTestToolUI::Name, Case.ExpectedName);
    }
    // Away from the interface the keys still reach the tool.
    MoveToOpenView();
    // The same key that left the tool running in the field now ends it.
    Tap("Escape");
    EXPECT_FALSE(Tools->HaveActiveTool());
}

TEST_F(FInterfaceInputFixture, EscapeWithADropDownOpenClosesOnlyTheDropDown)
{
    StartTestTool();
    Click(SettingsRowCenter(1));
    Frame();
    ASSERT_TRUE(IsAnyPopupOpen());

    Tap("Escape");

    EXPECT_FALSE(IsAnyPopupOpen());
    EXPECT_TRUE(Tools->HaveActiveTool());
    // Still the starting mode: dismissing the list picked no entry.
    EXPECT_EQ(UInputTestToolUI::Mode, 0);
}

TEST_F(FShortcutRoutingTest, NoShortcutActsWhileThePointerIsOverTheInterface)
{
    int32 Runs = 0;
    AddCommand("Count", EKeys::K, [&Runs] { ++Runs; });
    const auto Chord = [this] {
        QueueKey(EType::KeyDown, "K", true);
        Frame();
        QueueKey(EType::KeyUp, "K", true);
        Frame();
    };
    Move(OverMenuBar);
    Frame();
    // Without this check a zero count below could merely mean that the pointer missed the menu
    // bar.
    ASSERT_TRUE(IsInterfaceWantingInput());
    Chord();
    EXPECT_EQ(Runs, 0);

    // The same chord now runs once, which shows that the command was registered properly and only
    // the pointer's place held it back.
    MoveToOpenView();
    Chord();
    EXPECT_EQ(Runs, 1);
}

TEST_F(FShortcutRoutingTest, AChordReleasedOverTheInterfaceLeavesTheNextShortcutWorking)
{
    int32 FirstRuns = 0;
    int32 SecondRuns = 0;
    AddCommand("First", EKeys::K, [&] { ++FirstRuns; });
    AddCommand("Second", EKeys::J, [&] { ++SecondRuns; });

    MoveToOpenView();
    QueueKey(EType::KeyDown, "K", true);
    Frame();
    Move(OverMenuBar);
    Frame();
    // The press went to the open view and only the release meets the interface. A count of zero
    // afterwards also shows that the press alone does not run a command.
    QueueKey(EType::KeyUp, "K", true);
    Frame();
    EXPECT_EQ(FirstRuns, 0) << "released over the interface";

    // A different key is used on purpose: if K were still held as pressed, Ctrl+J would not match
    // and the second counter would stay at zero.
    MoveToOpenView();
    QueueKey(EType::KeyDown, "J", true);
    Frame();
    QueueKey(EType::KeyUp, "J", true);
    Frame();
    EXPECT_EQ(SecondRuns, 1);
}
} // namespace
