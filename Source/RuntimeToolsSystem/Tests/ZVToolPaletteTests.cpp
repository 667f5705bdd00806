/*
 * Checks how registered tools become the rows of the tool palette and how its tabs and buttons
 * behave. UpdateToolSet builds a new panel from the tool manager it is given, so the tests
 * register their tools first. The panel's OnTabSelected callback then refills the rows for the
 * chosen tab, and the palette remembers that tab across updates.
 */
#include "PanelsTestFixture.h"

#include "FrameworkUI/ZVToolPalette.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"

#include <string>
#include <vector>

namespace
{
class FToolPaletteTest : public FPanelsFixture
{
protected:
    void SetUp() override
    {
        FPanelsFixture::SetUp();
        Palette = NewObject<UZVToolPalette>(GetTransientPackage());
    }

    /** The palette's rows, top to bottom: a button's label, or "|" for a gap. */
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> Out;
        for (const ZV::ControlPanel::Section& Section : Palette->Panel->Sections)
        {
            for (const ZV::ControlPanel::Row& Row : Section.Rows)
            {
                // Only the first widget of a row is looked at. One that is neither a button nor a
                // spacer shows as "?", so an unexpected row fails the comparison instead of
                // vanishing from it.
                if (auto* Button = dynamic_cast<ZV::ActionButton*>(Row.front().get()))
                    Out.push_back(Button->GetLabel());
                else
                    Out.push_back(Row.front()->GetKind() == ZV::WidgetKind::Spacer ? "|" : "?");
            }
        }
        return Out;
    }

    // The returned pointer is owned by the panel, so it must not be kept across an update or a tab
    // change unless the caller takes a shared reference. A label that is not found gives null.
    ZV::ActionButton* FindButton(const std::string& Label) const
    {
        for (const ZV::ControlPanel::Row& Row : Palette->Panel->Sections.at(0).Rows)
        {
            auto* Button = dynamic_cast<ZV::ActionButton*>(Row.front().get());
            if (Button && Button->GetLabel() == Label)
                return Button;
        }
        return nullptr;
    }

    void SelectTab(int Tab) { Palette->Panel->OnTabSelected(Tab); }

    UZVToolPalette* Palette = nullptr;
};
} // namespace

TEST_F(FToolPaletteTest, TabsListToolsByCategoryBitAndSortKeyWithGapsBetweenBands)
{
    // The third argument is the category mask and the fourth the sort key. Bit 1 puts a tool on
    // Model and bit 2 on Texture, so 3 means both tabs and 0 means neither.
    RegisterTool("Late", true, 1, 100);
    RegisterTool("Both", true, 3, 10);
    RegisterTool("Paint", true, 2, 200);
    RegisterTool("Hidden", true, 0, 5);
    RegisterTool("OnGapKey", true, 1, 59);
    RegisterTool("LateTwin", true, 1, 100);
    Palette->UpdateToolSet(Tools->GetToolManager());

    EXPECT_EQ(Palette->Panel->Tabs, (std::vector<std::string>{"Model", "Texture"}));
    EXPECT_EQ(Palette->Panel->GetTitle(), "##ZVToolPalette");
    EXPECT_TRUE(Palette->Panel->FitWidthOnce);
    // A tool on a gap key stands before that gap; equal keys keep registration order.
    const std::vector<std::string> Model = {"|", "Both", "OnGapKey", "|", "Late", "LateTwin", "|", "|", "|", "|"};
    // Gaps stay even when no tool stands between them, which is why Model ends in four of them
    // after the tools with key 100.
    EXPECT_EQ(Rows(), Model);

    SelectTab(1);
    EXPECT_EQ(Palette->CurrentTab, 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|", "Both", "|", "|", "Paint", "|", "|"}));

    // Going back must rebuild the same rows, not add to those already in the panel.
    SelectTab(0);
    EXPECT_EQ(Rows(), Model);
}

TEST_F(FToolPaletteTest, WithoutToolsOnlyTheGapsRemain)
{
    Palette->UpdateToolSet(Tools->GetToolManager());
    // The number of gaps belongs to the tab and not to the tools: six on Model, five on Texture.
    EXPECT_EQ(Rows(), std::vector<std::string>(6, "|"));
    SelectTab(1);
    EXPECT_EQ(Rows(), std::vector<std::string>(5, "|"));
}

TEST_F(FToolPaletteTest, WithoutToolManagerThePanelHasTabsButNoRows)
{
    RegisterTool("Late", true, 1, 100);
    Palette->UpdateToolSet(nullptr);
    ASSERT_TRUE(Palette->Panel);
    EXPECT_EQ(Palette->Panel->Tabs.size(), 2u);
    EXPECT_TRUE(Palette->Panel->Sections.empty());
}

TEST_F(FToolPaletteTest, EveryUpdateGivesANewPanelOnTheRememberedTab)
{
    Palette->UpdateToolSet(Tools->GetToolManager());
    SelectTab(1);
    // Holding the old panel keeps its address in use, so a new panel cannot be given the same one
    // and the comparison below is reliable.
    const std::shared_ptr<ZV::ControlPanel> First = Palette->Panel;
    Palette->UpdateToolSet(Tools->GetToolManager());
    EXPECT_NE(Palette->Panel, First);
    EXPECT_EQ(Palette->Panel->SelectedTab, 1);
    // Five rows are the gaps of the Texture tab, so the new panel was filled for the remembered
    // tab and not merely marked with it.
    EXPECT_EQ(Rows().size(), 5u);
}

TEST_F(FToolPaletteTest, ClickingAButtonStartsThatToolByName)
{
    RegisterTool("First", true, 1, 10);
    RegisterTool("Second", false, 1, 20);
    Palette->UpdateToolSet(Tools->GetToolManager());
    // The shared reference keeps the button alive for drawing even if the panel drops its rows.
    std::shared_ptr<ZV::Widget> Button = FindButton("Second")->shared_from_this();
    Draw = [&](UIActionList& Actions) { DrawWidget(*Button, Actions, DrawWidgetState{}); };
    Step();
    // The button is the only widget drawn, so this point near its left end, half a frame down,
    // hits it.
    Click(ImVec2(ContentStart.x + 10.0f, ContentStart.y + ImGui::GetFrameHeight() * 0.5f));

    UInteractiveTool* Active = Tools->GetActiveTool();
    ASSERT_NE(Active, nullptr);
    EXPECT_EQ(Tools->GetToolManager()->GetActiveToolName(EToolSide::Left), "Second");
}

TEST_F(FToolPaletteTest, TabCallbackOutlivingThePaletteDoesNothing)
{
    Palette->UpdateToolSet(Tools->GetToolManager());
    // This reference lets the panel and its callback outlive the palette. The callback must notice
    // that the palette is gone; the one section is what the update above built.
    std::shared_ptr<ZV::ControlPanel> Panel = Palette->Panel;
    Palette->MarkAsGarbage();
    CollectGarbage();
    Panel->OnTabSelected(1);
    EXPECT_EQ(Panel->Sections.size(), 1u);
}
