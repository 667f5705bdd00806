/*
 * Registers hotkeys with the fixture, rebuilds the shortcuts table from them and compares its
 * sections with the expected list. Every test calls Rebuild after its changes and before it reads
 * the table. A group without actions gets no section, whereas a group whose actions are all hidden
 * keeps its heading with no rows.
 */
#include "PanelsTestFixture.h"

#include "FrameworkUI/ZVShortcutsViewer.h"
#include "ZorvaneUI/HotkeyTable.h"

#include <string>
#include <vector>

namespace
{
class FShortcutsViewerTest : public FPanelsFixture
{
protected:
    void SetUp() override
    {
        FPanelsFixture::SetUp();
        Viewer = NewObject<UZVShortcutsViewer>(GetTransientPackage());
        Viewer->Table = std::make_shared<ZV::HotkeyTable>("Shortcuts");
        // Registered before any group is pushed, so it lands in the bottom group, listed as
        // "Default", which closes each expected list.
        Add("Undo", EKeys::Z);
    }

    void Add(const FString& Name, const FKey& Key, int32 Flags = 0)
    {
        Hotkeys->RegisterHotkeyAction(Name, Key, EModifierKey::Control, nullptr, nullptr, FText::FromString(Name),
                                      FText::FromString(Name), Flags, nullptr);
    }

    /** Each section as "name:row count". */
    std::vector<std::string> Sections() const
    {
        std::vector<std::string> Out;
        for (const ZV::HotkeyTable::Section& Section : Viewer->Table->Sections)
        {
            // Sums over the groups of a section: two groups with 1 and 2 rows give a count of 3.
            size_t Rows = 0;
            for (const ZV::HotkeyTable::Group& Group : Section.Groups)
                Rows += Group.Rows.size();
            Out.push_back(Section.Name + ":" + std::to_string(Rows));
        }
        return Out;
    }

    UZVShortcutsViewer* Viewer = nullptr;
};
} // namespace

TEST_F(FShortcutsViewerTest, ListsTheHotkeyGroupsFromTheTopOfTheStackDown)
{
    Viewer->Rebuild();
    EXPECT_EQ(Sections(), (std::vector<std::string>{"Default:1"}));

    Hotkeys->PushHotkeyGroup("Sculpt Tool");
    Add("Smooth", EKeys::S);
    Add("Flatten", EKeys::F);
    Viewer->Rebuild();
    EXPECT_EQ(Sections(), (std::vector<std::string>{"Sculpt Tool:2", "Default:1"}));

    // The pop takes the Sculpt Tool group off the stack together with its two actions; otherwise
    // its section would still be listed below.
    Hotkeys->PopToolHotkeys(nullptr);
    Hotkeys->PushHotkeyGroup("Empty Tool");
    Viewer->Rebuild();
    EXPECT_EQ(Sections(), (std::vector<std::string>{"Default:1"}));
}

TEST_F(FShortcutsViewerTest, AGroupOfHiddenActionsKeepsAnEmptySection)
{
    Hotkeys->PushHotkeyGroup("Quiet Tool");
    Add("Secret", EKeys::Q, FZVHotkeyAction::HiddenFromViewer);
    Viewer->Rebuild();
    EXPECT_EQ(Sections(), (std::vector<std::string>{"Quiet Tool:0", "Default:1"}));
}

TEST_F(FShortcutsViewerTest, RebuildingKeepsTheTablesVisibility)
{
    // Both states are tried, because a Rebuild that forced the table to be hidden or shown would
    // still pass one half.
    Viewer->Table->SetVisible(false);
    Viewer->Rebuild();
    EXPECT_FALSE(Viewer->Table->IsVisible());
    Viewer->Table->SetVisible(true);
    Viewer->Rebuild();
    EXPECT_TRUE(Viewer->Table->IsVisible());
}
