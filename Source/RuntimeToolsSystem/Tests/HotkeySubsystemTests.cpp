// The hotkey stack: chords matched on key-down and run on key-up, tool groups pushed and popped
// around a tool's run, the press that the interface ends, and the listing for the shortcuts viewer.

#include "FrameworkUI/ZVHotkeySubsystem.h"

#include "InteractiveTool.h"
#include "InteractiveToolActionSet.h"
#include "ZorvaneUI/HotkeyTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace
{
constexpr EModifierKey::Type Ctrl = EModifierKey::Control;
constexpr EModifierKey::Type Alt = EModifierKey::Alt;
constexpr EModifierKey::Type Shift = EModifierKey::Shift;
constexpr EModifierKey::Type Cmd = EModifierKey::Command;

// The key travels by name and each modifier bit becomes its own flag. Ctrl | Shift, for example,
// sets bControl and bShift and leaves bAlt and bCommand false.
FApplicationInputEvent KeyEvent(EApplicationInputEventType Type, const FKey& Key, EModifierKey::Type Modifiers)
{
    FApplicationInputEvent Event;
    Event.Type = Type;
    Event.Key = Key.GetFName();
    Event.Modifiers.bControl = (Modifiers & Ctrl) != 0;
    Event.Modifiers.bAlt = (Modifiers & Alt) != 0;
    Event.Modifiers.bShift = (Modifiers & Shift) != 0;
    Event.Modifiers.bCommand = (Modifiers & Cmd) != 0;
    return Event;
}

FApplicationInputEvent Down(const FKey& Key, EModifierKey::Type Modifiers = 0)
{
    return KeyEvent(EApplicationInputEventType::KeyDown, Key, Modifiers);
}

FApplicationInputEvent Up(const FKey& Key, EModifierKey::Type Modifiers = 0)
{
    return KeyEvent(EApplicationInputEventType::KeyUp, Key, Modifiers);
}

// ToText writes into a buffer of the size that the chord type itself prescribes, and the text is
// copied into the returned string before the buffer goes out of scope.
std::string ChordText(const ZV::KeyChord& Chord)
{
    char Buffer[ZV::KeyChord::TextBufferSize];
    Chord.ToText(Buffer);
    return Buffer;
}
} // namespace

// Each test gets a fresh subsystem. Commands do nothing but raise a counter in Runs, so comparing
// that map with an expected one shows both which commands ran and that no others did.
class FHotkeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. The environment is redirected before the subsystem is created, so that a lookup
        // of the XDG folders from then on finds the temporary ones.
        TempDir = std::filesystem::temp_directory_path() / ("qelmark_hotkey_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(TempDir);
        ::setenv("XDG_CONFIG_HOME", (TempDir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (TempDir / "data").c_str(), 1);
        Hotkeys = NewObject<UZVHotkeySubsystem>();
        Hotkeys->InitializeHotkeys();
    }

    void TearDown() override
    {
        Hotkeys->Deinitialize();
        // With an error code passed in, a failed removal is reported there instead of being
        // thrown, so leftover files cannot fail a test.
        std::error_code Ignored;
        std::filesystem::remove_all(TempDir, Ignored);
    }

    /** Registers a command in the top group that counts its runs under Name. */
    int32 AddCommand(const FString& Name, const FKey& Key, EModifierKey::Type Modifiers, bool bCanExecute = true,
                     int32 Flags = 0)
    {
        // Name is captured by copy because the command runs long after this call has returned. The
        // first run creates the map entry at zero and raises it to 1, so a command that never ran
        // has no entry.
        return Hotkeys->RegisterHotkeyAction(
            Name, Key, Modifiers, [this, Name] { ++Runs[Name]; }, [bCanExecute] { return bCanExecute; },
            FText::FromString(Name), FText::FromString(Name + " description"), Flags, nullptr);
    }

    /** A started tool with a display name and (action name, key, modifiers) actions counted in Runs. */
    UInteractiveTool* MakeTool(const FString& DisplayName,
                               const std::vector<std::tuple<FString, FKey, EModifierKey::Type>>& Actions)
    {
        UInteractiveTool* Tool = NewObject<UInteractiveTool>();
        // The fixture holds the tool for the rest of the test, so it remains valid after its
        // hotkeys are popped.
        Tools.push_back(Tool);
        Tool->SetToolDisplayName(FText::FromString(DisplayName));
        int32 ActionID = 0;
        for (const auto& [Name, Key, Modifiers] : Actions)
        {
            // Ids count up from 0 in list order. RegisterAction takes the modifiers before the
            // key, the reverse of the tuple. Runs are counted under the full name, including any
            // category prefix such as "Brush|".
            Tool->GetActionSet()->RegisterAction(Tool, ActionID++, Name, FText::FromString(Name),
                                                 FText::FromString(Name + " description"), Modifiers, Key,
                                                 [this, Name] { ++Runs[Name]; });
        }
        return Tool;
    }

    /** A full press: key-down, then key-up with the same modifiers; true when both were consumed. */
    bool Press(const FKey& Key, EModifierKey::Type Modifiers = 0)
    {
        // Both results are stored before they are combined. Written as one && expression, a
        // refused key-down would skip the key-up, and the press would be only half sent.
        const bool bDown = Hotkeys->HandleKeyDown(Down(Key, Modifiers));
        const bool bUp = Hotkeys->HandleKeyUp(Up(Key, Modifiers));
        return bDown && bUp;
    }

    std::filesystem::path TempDir;
    TObjectPtr<UZVHotkeySubsystem> Hotkeys;
    std::vector<TObjectPtr<UInteractiveTool>> Tools;
    std::map<FString, int> Runs;
};

TEST_F(FHotkeyTest, InitializeMakesTheInstanceWithDefaultGroupAndDeinitializeClearsIt)
{
    EXPECT_EQ(UZVHotkeySubsystem::GetInstance(), Hotkeys.Get());
    ASSERT_EQ(Hotkeys->GetGroups().size(), 1u);
    EXPECT_EQ(Hotkeys->GetGroups()[0].Name, "Default");
    // Ids are handed out in order of registration, starting at 0.
    EXPECT_EQ(AddCommand("Undo", EKeys::Z, Ctrl), 0);
    EXPECT_EQ(AddCommand("Redo", EKeys::Y, Ctrl), 1);
    Hotkeys->Deinitialize();
    EXPECT_EQ(UZVHotkeySubsystem::GetInstance(), nullptr);
    Hotkeys->InitializeHotkeys();  // so that TearDown's Deinitialize has an instance to clear
}

TEST_F(FHotkeyTest, ChordsMatchTheExactModifierSetAndRunOncePerPress)
{
    // Undo and Redo share the Z key and differ only in Shift, so a match that ignored extra
    // modifiers would confuse them.
    AddCommand("Undo", EKeys::Z, Ctrl);
    AddCommand("Redo", EKeys::Z, Ctrl | Shift);
    AddCommand("Frame", EKeys::F, 0);
    AddCommand("Save", EKeys::S, Ctrl | Cmd);

    struct FCase
    {
        const char* Label;
        FKey Key;
        EModifierKey::Type Modifiers;
        const char* ExpectedCommand;  // null: the key is not a shortcut
    };
    const FCase Cases[] = {
        {"Ctrl+Z", EKeys::Z, Ctrl, "Undo"},
        {"Ctrl+Shift+Z", EKeys::Z, Ctrl | Shift, "Redo"},
        {"plain F", EKeys::F, 0, "Frame"},
        {"Ctrl+Cmd+S", EKeys::S, Ctrl | Cmd, "Save"},
        {"plain Z", EKeys::Z, 0, nullptr},
        {"Ctrl+Alt+Z", EKeys::Z, Ctrl | Alt, nullptr},
        {"Shift+F", EKeys::F, Shift, nullptr},
        {"Ctrl+S without Cmd", EKeys::S, Ctrl, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        // Each case starts with an empty map, so its counts do not include runs from the case
        // before.
        Runs.clear();
        const bool bDown = Hotkeys->HandleKeyDown(Down(Case.Key, Case.Modifiers));
        EXPECT_EQ(bDown, Case.ExpectedCommand != nullptr);
        EXPECT_TRUE(Runs.empty()) << "commands run on release, not on press";
        EXPECT_EQ(Hotkeys->HandleKeyUp(Up(Case.Key, Case.Modifiers)), Case.ExpectedCommand != nullptr);
        // Holds for matched and unmatched chords alike: after the key-up no press may be left
        // open.
        EXPECT_FALSE(Hotkeys->IsKeyPending());
        if (Case.ExpectedCommand)
        {
            ASSERT_TRUE(Press(Case.Key, Case.Modifiers));
            // One run comes from the separate key-down and key-up above and one from Press, which
            // makes 2. The whole map is compared, so a second command that ran by mistake would
            // show as an extra entry.
            EXPECT_EQ(Runs, (std::map<FString, int>{{Case.ExpectedCommand, 2}}));
        }
        else
        {
            EXPECT_TRUE(Runs.empty());
        }
    }
}

TEST_F(FHotkeyTest, ModifierReleasedBeforeTheKeyRunsNothingAndEndsThePress)
{
    AddCommand("Undo", EKeys::Z, Ctrl);
    ASSERT_TRUE(Hotkeys->HandleKeyDown(Down(EKeys::Z, Ctrl)));
    // The held key comes up without Ctrl, so the chord no longer matches and the release is not
    // consumed. The press must still end, or the next Ctrl+Z would be swallowed by it.
    EXPECT_FALSE(Hotkeys->HandleKeyUp(Up(EKeys::Z, 0)));
    EXPECT_TRUE(Runs.empty());
    EXPECT_FALSE(Hotkeys->IsKeyPending());
    EXPECT_TRUE(Press(EKeys::Z, Ctrl));
    EXPECT_EQ(Runs["Undo"], 1);
}

TEST_F(FHotkeyTest, OtherKeysDuringAHeldShortcutAreConsumedAndLeaveItPending)
{
    AddCommand("Undo", EKeys::Z, Ctrl);
    AddCommand("Cut", EKeys::X, Ctrl);
    ASSERT_TRUE(Hotkeys->HandleKeyDown(Down(EKeys::Z, Ctrl)));
    // Ctrl+X is a registered command of its own, yet while Z is held its key-down and key-up are
    // only consumed. Cut does not run and Z remains the pending key.
    EXPECT_TRUE(Hotkeys->HandleKeyDown(Down(EKeys::X, Ctrl)));
    EXPECT_TRUE(Hotkeys->HandleKeyUp(Up(EKeys::X, Ctrl)));
    EXPECT_TRUE(Runs.empty());
    EXPECT_TRUE(Hotkeys->IsKeyPending());
    // The first key's release still runs its command, as if the other key had never been touched.
    EXPECT_TRUE(Hotkeys->HandleKeyUp(Up(EKeys::Z, Ctrl)));
    EXPECT_EQ(Runs, (std::map<FString, int>{{"Undo", 1}}));
}

TEST_F(FHotkeyTest, KeyUpTakenByTheInterfaceEndsThePressSoLaterShortcutsWork)
{
    AddCommand("Undo", EKeys::Z, Ctrl);
    AddCommand("Redo", EKeys::Y, Ctrl);
    ASSERT_TRUE(Hotkeys->HandleKeyDown(Down(EKeys::Z, Ctrl)));

    // A key other than the held one leaves the press as it is.
    Hotkeys->ReleasePendingKey(Up(EKeys::Y, Ctrl));
    EXPECT_TRUE(Hotkeys->IsKeyPending());

    // This is the held key, so the press ends without running Undo. The Ctrl+Y that follows works
    // only because nothing is pending any more.
    Hotkeys->ReleasePendingKey(Up(EKeys::Z, Ctrl));
    EXPECT_FALSE(Hotkeys->IsKeyPending());
    EXPECT_TRUE(Runs.empty()) << "a release the interface took runs no command";
    EXPECT_TRUE(Press(EKeys::Y, Ctrl));
    EXPECT_EQ(Runs, (std::map<FString, int>{{"Redo", 1}}));
}

TEST_F(FHotkeyTest, ToolHotkeysAreActiveOnlyWhileTheToolRunsAndShadowTheApplication)
{
    AddCommand("Undo", EKeys::Z, Ctrl);
    UInteractiveTool* Tool = MakeTool("Sculpt", {{"Brush|Grow", EKeys::RightBracket, 0},
                                                 {"Shrink", EKeys::LeftBracket, 0},
                                                 {"Tool Undo", EKeys::Z, Ctrl}});
    // The tool exists but its hotkeys have not been pushed, so its key is not yet a shortcut.
    EXPECT_FALSE(Press(EKeys::RightBracket));

    Hotkeys->PushToolHotkeys(Tool);
    ASSERT_EQ(Hotkeys->GetGroups().size(), 2u);
    // Refers to the group on top of the stack, so it is read only while the tool's hotkeys are
    // pushed.
    const FZVHotkeyGroup& ToolGroup = Hotkeys->GetGroups().back();
    EXPECT_EQ(ToolGroup.Name, "Sculpt Tool");
    ASSERT_EQ(ToolGroup.Actions.size(), 3u);
    // The action name "Brush|Grow" is split at the bar: the part before it becomes the category,
    // the part after it the name. "Shrink" has no bar and stays in the category of the action
    // before it.
    EXPECT_EQ(ToolGroup.Actions[0]->Name, "Grow");
    EXPECT_EQ(ToolGroup.Actions[0]->Category.ToString(), "Brush");
    EXPECT_EQ(ToolGroup.Actions[1]->Category.ToString(), "Brush") << "the category carries on";
    EXPECT_EQ(ToolGroup.Actions[2]->Owner, Tool);

    EXPECT_TRUE(Press(EKeys::RightBracket));
    EXPECT_TRUE(Press(EKeys::LeftBracket));
    EXPECT_TRUE(Press(EKeys::Z, Ctrl));
    // Ctrl+Z is bound in both groups. Undo is absent from the map, so the search stops at the
    // topmost match and does not also run the one below.
    EXPECT_EQ(Runs, (std::map<FString, int>{{"Brush|Grow", 1}, {"Shrink", 1}, {"Tool Undo", 1}}));

    // After the pop the bracket key is no shortcut again, and Ctrl+Z reaches the application's
    // Undo, which was only covered and not replaced.
    Hotkeys->PopToolHotkeys(Tool);
    Runs.clear();
    EXPECT_EQ(Hotkeys->GetGroups().size(), 1u);
    EXPECT_FALSE(Press(EKeys::RightBracket));
    EXPECT_TRUE(Press(EKeys::Z, Ctrl));
    EXPECT_EQ(Runs, (std::map<FString, int>{{"Undo", 1}}));
}

TEST_F(FHotkeyTest, AShadowingActionThatCannotExecuteRunsNothingButIsConsumed)
{
    AddCommand("Undo", EKeys::Z, Ctrl);
    Hotkeys->PushHotkeyGroup("Locked Tool");
    // Goes into the group just pushed, on top of the Undo bound to the same chord.
    AddCommand("Locked Undo", EKeys::Z, Ctrl, /*bCanExecute=*/false);
    // The key-down is consumed although the action cannot execute, and the search does not fall
    // through to the Undo below. On key-up nothing runs, so that call returns false, but the press
    // still ends.
    EXPECT_TRUE(Hotkeys->HandleKeyDown(Down(EKeys::Z, Ctrl)));
    EXPECT_FALSE(Hotkeys->HandleKeyUp(Up(EKeys::Z, Ctrl)));
    EXPECT_TRUE(Runs.empty());
    EXPECT_FALSE(Hotkeys->IsKeyPending());
}

TEST_F(FHotkeyTest, PressOutlivingItsToolGroupSkipsTheStaleMatch)
{
    UInteractiveTool* Tool = MakeTool("Paint", {{"Fill", EKeys::G, 0}});
    Hotkeys->PushToolHotkeys(Tool);
    ASSERT_TRUE(Hotkeys->HandleKeyDown(Down(EKeys::G)));
    // The group that supplied the match disappears between key-down and key-up. The release must
    // notice this and run nothing, and it must also clear the pending key.
    Hotkeys->PopToolHotkeys(Tool);
    EXPECT_FALSE(Hotkeys->HandleKeyUp(Up(EKeys::G)));
    EXPECT_TRUE(Runs.empty());
    EXPECT_FALSE(Hotkeys->IsKeyPending());
}

TEST_F(FHotkeyTest, ToolGroupNameGetsTheSuffixOnlyOnce)
{
    // A name that already ends in the word keeps its spelling, whatever its case. "Toolbox" only
    // begins with those letters, so it still gets the suffix.
    const std::pair<FString, FString> Cases[] = {
        {"Sculpt", "Sculpt Tool"},
        {"Sculpt Tool", "Sculpt Tool"},
        {"Sculpt TOOL", "Sculpt TOOL"},
        {"Toolbox", "Toolbox Tool"},
    };
    for (const auto& [DisplayName, Expected] : Cases)
    {
        UInteractiveTool* Tool = MakeTool(DisplayName, {});
        Hotkeys->PushToolHotkeys(Tool);
        EXPECT_EQ(Hotkeys->GetGroups().back().Name, Expected);
        // Popped in each round, so that the last group in the next round belongs to the next tool.
        Hotkeys->PopToolHotkeys(Tool);
    }
}

TEST_F(FHotkeyTest, ListingForTheViewerShowsGroupsTopDownWithCategoriesAndVisibleRows)
{
    // The current category applies to the commands registered after it: Undo, DumpHistory and Redo
    // fall under Edit, and Next falls under View.
    Hotkeys->SetCurrentCategoryText(FText::FromString("Edit"));
    AddCommand("Undo", EKeys::Z, Ctrl);
    AddCommand("DumpHistory", EKeys::H, Ctrl, true, FZVHotkeyAction::HiddenFromViewer);
    AddCommand("Redo", EKeys::Z, Ctrl | Shift);
    Hotkeys->SetCurrentCategoryText(FText::FromString("View"));
    AddCommand("Next", FKey("Period"), Shift | Cmd);
    UInteractiveTool* Tool = MakeTool("Sculpt", {{"Brush|Grow", EKeys::RightBracket, Alt}, {"Smooth", EKeys::One, 0}});
    Hotkeys->PushToolHotkeys(Tool);
    // A group without actions, on top of the stack. It must not produce a section, so the expected
    // listing starts with the tool's group.
    Hotkeys->PushHotkeyGroup("Empty");

    ZV::HotkeyTable Table("Shortcuts");
    Hotkeys->AddHotkeysToTable(Table);

    std::vector<std::string> Lines;
    // All three callbacks append to the same list, so the comparison also checks the order of
    // sections, groups and rows relative to each other.
    Table.ForEach([&](const ZV::HotkeyTable::Section& Section) { Lines.push_back("section " + Section.Name); },
                  [&](const ZV::HotkeyTable::Group& Group) { Lines.push_back("group " + Group.Name); },
                  [&](const ZV::HotkeyTable::Row& Row) {
                      Lines.push_back(ChordText(Row.Chords[0]) + " : " + Row.Description);
                  });
    // The top of the stack comes first. "Brush" appears once because Smooth carries on in Grow's
    // category, and DumpHistory is missing because of its flag.
    const std::vector<std::string> Expected = {
        "section Sculpt Tool",
        "group Brush",
        "Alt + ] : Brush|Grow description",
        "1 : Smooth description",
        "section Default",
        "group Edit",
        "Ctrl + Z : Undo description",
        "Ctrl + Shift + Z : Redo description",
        "group View",
        "> : Next description",
    };
    EXPECT_EQ(Lines, Expected);

    // The hidden command still works as a shortcut.
    Hotkeys->PopToolHotkeys(nullptr);  // the empty group
    // Groups come off from the top down, so the tool's group can go only after the empty one above
    // it. That leaves the default group, where Ctrl+H is registered.
    Hotkeys->PopToolHotkeys(Tool);
    EXPECT_TRUE(Press(EKeys::H, Ctrl));
    EXPECT_EQ(Runs["DumpHistory"], 1);
}
