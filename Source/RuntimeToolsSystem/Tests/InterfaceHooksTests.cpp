/*
 * Checks the clipboard callbacks directly, and then through real kit frames with the widget view
 * attached. A global string stands in for the system clipboard, so the tests neither read nor
 * change the user's own.
 */
#include "ToolUIFixture.h"

#include "FrameworkUI/ImGuiWidgetView.h"

#include "ImGuiModule.h"

#include <cstring>

namespace
{
FString GFakeClipboard;
FString GetFakeClipboard() { return GFakeClipboard; }
void SetFakeClipboard(const FString& Text) { GFakeClipboard = Text; }
} // namespace

class FInterfaceHooksTest : public FToolUIFixture
{
protected:
    void SetUp() override
    {
        FToolUIFixture::SetUp();
        GFakeClipboard.clear();
        SetClipboardAccess({&GetFakeClipboard, &SetFakeClipboard});
    }
    void TearDown() override
    {
        // Drops the fake accessors before the base tear-down, so that nothing outside these tests
        // uses them.
        SetClipboardAccess({});
        FToolUIFixture::TearDown();
        // Runs after the base tear-down, because only then can the test's world count as dead.
        FImGuiModule::Get().GetContextManager().RemoveDeadWorlds();
        FImGuiDelegates::RemoveDeadWorlds();
    }
};

TEST_F(FInterfaceHooksTest, TheClipboardTextStaysValidUntilTheNextReadAndNullIsIgnored)
{
    EXPECT_STREQ(GetClipboardTextCallback(nullptr), "");

    SetClipboardTextCallback(nullptr, "first");
    const char* First = GetClipboardTextCallback(nullptr);
    EXPECT_STREQ(First, "first");
    GFakeClipboard = "changed meanwhile";
    EXPECT_STREQ(First, "first") << "the returned text is a copy";

    // A null text must leave the clipboard as it was rather than empty it.
    SetClipboardTextCallback(nullptr, nullptr);
    EXPECT_EQ(GFakeClipboard, "changed meanwhile");
    EXPECT_EQ(std::strlen(GetClipboardTextCallback(nullptr)), GFakeClipboard.size());
}

TEST_F(FInterfaceHooksTest, TheWidgetViewDrawsTheFrameEachKitFrameWithTheClipboardHooked)
{
    UWorld* World = App->GetWorld();
    UI->InitializeWidgetView(World);
    ASSERT_NE(UI->ImGuiView, nullptr);
    FImGuiModule& Kit = FImGuiModule::Get();
    EXPECT_TRUE(Kit.GetProperties().IsInputEnabled());

    GFakeClipboard = "from the system";
    std::string ReadInFrame;
    bool bMenuBarDrawn = false;
    // The probe draws in the same world context as the interface, so it sees the clipboard
    // functions and windows used there.
    const FImGuiDelegateHandle Probe = Kit.AddWorldDrawCallback(World, FImGuiDrawDelegate::CreateLambda([&] {
        // Keeps only the first read. The next line overwrites the clipboard, so a read in the
        // second frame would return the interface's own text.
        if (ReadInFrame.empty())
            ReadInFrame = ImGui::GetClipboardText();
        ImGui::SetClipboardText("from the interface");
        bMenuBarDrawn = ImGui::FindWindowByName("##MainMenuBar") != nullptr;
    }));
    // Two frames, because the probe may run before the menu bar exists in the first; bMenuBarDrawn
    // keeps the result of the second.
    Kit.DrawWorldFrame(World, FVector2D(1280, 720), 1.0f / 60.0f);
    Kit.DrawWorldFrame(World, FVector2D(1280, 720), 1.0f / 60.0f);
    // The callback refers to local variables, so it is removed before they go out of scope.
    Kit.RemoveWorldDrawCallback(Probe);

    EXPECT_EQ(ReadInFrame, "from the system");
    EXPECT_EQ(GFakeClipboard, "from the interface");
    EXPECT_TRUE(bMenuBarDrawn);
    EXPECT_FALSE(IsInterfaceWantingInput());
}
