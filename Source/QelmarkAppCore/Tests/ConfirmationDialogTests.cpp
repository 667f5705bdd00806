// Yes/no questions of the tools: one question at a time, answers delivered once from the next tick
// and never while drawing, keys ignored in the first frames, and dismissal dropping the answer.

#include "AppDialogsFixture.h"

#include "Dialogs/QKConfirmationDialog.h"

namespace
{
class ConfirmationDialog : public FAppDialogsFixture
{
protected:
    UQKConfirmationDialog* Dialog() { return AppSubsystem->GetConfirmationDialog(); }

    /** Asks the standard question; answers land in Answers. */
    bool Ask()
    {
        return AppSubsystem->RequestConfirmation("Discard Edits?", "Throw away the paint?", "Discard", "Keep",
                                                 [this](bool bConfirmed) { Answers.push_back(bConfirmed); });
    }
    void PressKeyInFrame(ImGuiKey_ Key, bool bEscape)
    {
        ImGui::GetIO().KeysDown[Key] = true;
        DrawDialog(*Dialog(), bEscape);
        ImGui::GetIO().KeysDown[Key] = false;
    }
    std::vector<bool> Answers;
};
} // namespace

TEST_F(ConfirmationDialog, AnswersArriveOnceFromTheNextTickAndASecondQuestionIsRefused)
{
    struct FCase
    {
        const char* Button;
        bool bExpected;
    };
    for (const FCase& Case : {FCase{"Discard", true}, FCase{"Keep", false}})
    {
        Answers.clear();
        ASSERT_TRUE(Ask());
        EXPECT_TRUE(Dialog()->IsShown());
        bool bSecondCalled = false;
        EXPECT_FALSE(AppSubsystem->RequestConfirmation("Again?", "", "Yes", "No", [&](bool) { bSecondCalled = true; }));

        const ImVec2 Button = FindItem(*Dialog(), "QKConfirmationDialog", Case.Button);
        ASSERT_GE(Button.x, 0.0f) << Case.Button;
        ClickAt(*Dialog(), Button);
        EXPECT_FALSE(Dialog()->IsShown());
        EXPECT_TRUE(Answers.empty()) << "answered while drawing";
        // An answer still waiting for its delivery keeps the next question out too.
        EXPECT_FALSE(AppSubsystem->RequestConfirmation("Again?", "", "Yes", "No", [&](bool) { bSecondCalled = true; }));

        App->TickFrame();
        EXPECT_EQ(Answers, std::vector<bool>{Case.bExpected});
        App->TickFrame();
        EXPECT_EQ(Answers.size(), 1u);
        EXPECT_FALSE(bSecondCalled);
    }
}

TEST_F(ConfirmationDialog, EnterAndEscapeAreIgnoredWhileTheQuestionAppears)
{
    // Enter: ignored in the first drawn frame, confirms in the second.
    ASSERT_TRUE(Ask());
    PressKeyInFrame(ImGuiKey_Enter, false);
    EXPECT_TRUE(Dialog()->IsShown());
    DrawDialog(*Dialog());
    PressKeyInFrame(ImGuiKey_Enter, false);
    App->TickFrame();
    EXPECT_EQ(Answers, std::vector<bool>{true});

    // Escape is handled before a frame draws: ignored in the first two frames, then it cancels.
    Answers.clear();
    ASSERT_TRUE(Ask());
    PressKeyInFrame(ImGuiKey_Escape, true);
    PressKeyInFrame(ImGuiKey_Escape, true);
    EXPECT_TRUE(Dialog()->IsShown());
    PressKeyInFrame(ImGuiKey_Escape, true);
    EXPECT_FALSE(Dialog()->IsShown());
    App->TickFrame();
    EXPECT_EQ(Answers, std::vector<bool>{false});
}

TEST_F(ConfirmationDialog, DismissingDropsAnOpenQuestionOrAnUndeliveredAnswer)
{
    ASSERT_TRUE(Ask());
    AppSubsystem->DismissConfirmation();
    EXPECT_FALSE(Dialog()->IsShown());

    ASSERT_TRUE(Ask());
    DrawDialog(*Dialog());
    PressKeyInFrame(ImGuiKey_Enter, false);
    ASSERT_TRUE(Dialog()->HasPendingResult());
    AppSubsystem->DismissConfirmation();
    App->TickFrame();
    EXPECT_TRUE(Answers.empty());
    EXPECT_TRUE(Ask());
}

TEST(ConfirmationDialogWithoutApp, AQuestionWithoutADialogIsNeverPutAndItsCallbackNeverRuns)
{
    UQelmarkAppSubsystem* App = NewObject<UQelmarkAppSubsystem>(GetTransientPackage());
    bool bCalled = false;
    EXPECT_FALSE(App->RequestConfirmation("T", "M", "Y", "N", [&](bool) { bCalled = true; }));
    App->Tick(0.1f);
    EXPECT_FALSE(bCalled);
    App->MarkAsGarbage();
}
