/*
 * Checks the bar of buttons that ends the active tool. The fixture registers two tools with an
 * accept step and one without, and each test begins a tool and calls Update, which compares the
 * active tool's kind with CurrentState and refills the toolbar when it differs. State 0 means no
 * tool and a hidden bar, 1 offers Accept and Cancel, and 2 offers Complete. The buttons act on the
 * tool at once, but the bar itself follows only at the next Update.
 */
#include "PanelsTestFixture.h"

#include "FrameworkUI/ZVAcceptCancelPanel.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Toolbar.h"

#include <string>
#include <vector>

namespace
{
class FAcceptCancelPanelTest : public FPanelsFixture
{
protected:
    void SetUp() override
    {
        FPanelsFixture::SetUp();
        RegisterTool("AcceptTool", true);
        RegisterTool("OtherAcceptTool", true);
        RegisterTool("CompleteTool", false);
        Bar = NewObject<UZVAcceptCancelPanel>(GetTransientPackage());
        Bar->Toolbar = std::make_shared<ZV::Toolbar>("AcceptToolbar");
        // Hidden from the start, so that a visible bar in a test can only come from Update.
        Bar->Toolbar->SetVisible(false);
    }

    std::vector<std::string> Labels() const
    {
        std::vector<std::string> Out;
        // The casts here and in Button are unchecked and rely on the bar holding nothing but
        // action buttons.
        for (const std::shared_ptr<ZV::Widget>& Widget : Bar->Toolbar->Widgets)
            Out.push_back(static_cast<ZV::ActionButton&>(*Widget).GetLabel());
        return Out;
    }
    ZV::ActionButton& Button(size_t Index) const
    {
        return static_cast<ZV::ActionButton&>(*Bar->Toolbar->Widgets.at(Index));
    }

    UZVAcceptCancelPanel* Bar = nullptr;
};
} // namespace

TEST_F(FAcceptCancelPanelTest, ShowsTheButtonsOfTheActiveToolsKindAndHidesWithoutATool)
{
    Bar->Update();
    EXPECT_EQ(Bar->CurrentState, 0);
    EXPECT_FALSE(Bar->Toolbar->IsVisible());
    EXPECT_TRUE(Labels().empty());

    BeginTool("AcceptTool");
    Bar->Update();
    EXPECT_EQ(Bar->CurrentState, 1);
    EXPECT_TRUE(Bar->Toolbar->IsVisible());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Accept", "Cancel"}));

    // Straight from a tool with an accept step to one without, in one update.
    BeginTool("CompleteTool");
    Bar->Update();
    EXPECT_EQ(Bar->CurrentState, 2);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Complete"}));

    // Executing the button ends the tool immediately, while the bar still shows Complete until it
    // is updated.
    Button(0).Execute();
    EXPECT_FALSE(Tools->HaveActiveTool());
    Bar->Update();
    EXPECT_EQ(Bar->CurrentState, 0);
    EXPECT_FALSE(Bar->Toolbar->IsVisible());
    EXPECT_TRUE(Labels().empty());
}

TEST_F(FAcceptCancelPanelTest, ButtonsAreRebuiltOnlyWhenTheStateChanges)
{
    BeginTool("AcceptTool");
    Bar->Update();
    const std::vector<std::shared_ptr<ZV::Widget>> First = Bar->Toolbar->Widgets;
    Bar->Update();
    // Another tool of the same kind keeps the state at 1. The comparison below is between
    // pointers, so rebuilt buttons with equal labels would fail it.
    BeginTool("OtherAcceptTool");
    Bar->Update();
    EXPECT_EQ(Bar->Toolbar->Widgets, First);
}

TEST_F(FAcceptCancelPanelTest, AcceptIsGreyedWhileTheToolCannotAcceptAndEndsItWhenPressed)
{
    UPanelsTestTool* Tool = BeginTool("AcceptTool");
    ASSERT_NE(Tool, nullptr);
    Bar->Update();
    // No Update follows the change: the button has to ask the tool each time its enabled state is
    // queried.
    Tool->bCanAccept = false;
    EXPECT_FALSE(Button(0).IsEnabled());
    EXPECT_TRUE(Button(1).IsEnabled());
    Tool->bCanAccept = true;
    EXPECT_TRUE(Button(0).IsEnabled());

    Button(0).Execute();
    // The shutdown type is kept in a static member, so it can still be read after the tool has
    // ended.
    EXPECT_EQ(UPanelsTestTool::LastShutdown, int32(EToolShutdownType::Accept));
}

TEST_F(FAcceptCancelPanelTest, CancelEndsTheToolAsCancelled)
{
    BeginTool("AcceptTool");
    Bar->Update();
    Button(1).Execute();
    EXPECT_EQ(UPanelsTestTool::LastShutdown, int32(EToolShutdownType::Cancel));
    EXPECT_FALSE(Tools->HaveActiveTool());
}
