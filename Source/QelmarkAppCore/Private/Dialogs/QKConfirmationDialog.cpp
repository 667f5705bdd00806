// The confirmation dialog: the question, its two buttons, and the answer delivered from the tick.

#include "Dialogs/QKConfirmationDialog.h"

#include "UObject/Reflection.h"

#include "ImGuiCompat.h"
#include "imgui.h"

#include <algorithm>

// Asks one question at a time and reports the answer through a callback. A button, Enter or Escape
// only records the answer and hides the panel; the next Tick makes the call, outside the drawing
// code. Initialize must come first, since Open refuses without a panel.
BEGIN_OBJECT_CLASS(UQKConfirmationDialog, "QelmarkAppCore")
END_OBJECT_CLASS()

namespace
{
constexpr int32 ConfirmationWidgetId = 17219;

// Reads ImGui's last item, so it must directly follow the button it measures.
FIntRect LastItemRect()
{
    const ImVec2 Min = ImGui::GetItemRectMin(), Max = ImGui::GetItemRectMax();
    return FIntRect(int32(Min.x), int32(Min.y), int32(Max.x), int32(Max.y));
}

float ButtonWidth(const FString& Label)
{
    return std::max(96.0f, ImGui::CalcTextSize(Label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x);
}
} // namespace

void UQKConfirmationDialog::Initialize()
{
    // The panel shares this title object, which is how Open changes the title later without
    // building a new panel.
    TitleText = ZV::MakeStaticText("");
    CreatePanel(TitleText, ConfirmationWidgetId, /*bClosable=*/false, /*bModal=*/true);
    Hide();
}

bool UQKConfirmationDialog::Open(const FString& InTitle, const FString& InMessage, const FString& InConfirmLabel,
                                 const FString& InCancelLabel, FResultCallback InOnResult)
{
    // An answer that Tick has not delivered yet also blocks a new question; otherwise its callback
    // would be overwritten.
    if (!Panel || IsShown() || bResultPending)
        return false;  // InOnResult goes out of scope uncalled
    TitleText->Text = InTitle;
    Message = InMessage;
    ConfirmLabel = InConfirmLabel;
    CancelLabel = InCancelLabel;
    OnResult = std::move(InOnResult);
    bResultPending = false;
    bResult = false;
    // Each draw takes one off before it looks at Enter: the first draw leaves 1 and ignores the
    // key, the second leaves 0 and accepts it. Escape waits for the same count; the buttons do
    // not.
    GraceFrames = 2;
    Show();
    return true;
}

void UQKConfirmationDialog::Tick()
{
    if (!bResultPending)
        return;
    bResultPending = false;
    // All state is cleared before the call, so the callback may itself Open the next question
    // without being refused or having its new callback wiped.
    FResultCallback Callback = std::move(OnResult);
    OnResult = nullptr;
    if (Callback)
        Callback(bResult);
}

// Drops the question without an answer: the callback is never called, even if a button was already
// pressed but Tick has not run.
void UQKConfirmationDialog::Dismiss()
{
    OnResult = nullptr;
    bResultPending = false;
    bResult = false;
    GraceFrames = 0;
    Hide();
}

void UQKConfirmationDialog::Answer(bool bConfirmed)
{
    // The first answer stands. If Cancel and Enter arrive in the same frame, Cancel is handled
    // first and the later confirmation changes nothing.
    if (!bResultPending)
    {
        bResultPending = true;
        bResult = bConfirmed;
    }
    Hide();
}

void UQKConfirmationDialog::HandleEscape()
{
    if (GraceFrames < 1)
        Answer(false);
}

void UQKConfirmationDialog::DrawContents()
{
    ImGui::PushID("QKConfirmationDialog");
    if (GraceFrames > 0)
        --GraceFrames;
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(Message.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();

    const float ConfirmWidth = ButtonWidth(ConfirmLabel);
    const float CancelWidth = ButtonWidth(CancelLabel);
    const float Shift = ImGui::GetContentRegionAvail().x - (ConfirmWidth + ImGui::GetStyle().ItemSpacing.x + CancelWidth);
    if (Shift > 0.0f)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + Shift);
    const bool bConfirmPressed = ImGui::Button(ConfirmLabel.c_str(), ImVec2(ConfirmWidth, 0.0f));
    ConfirmRect = LastItemRect();
    ImGui::SameLine();
    const bool bCancelPressed = ImGui::Button(CancelLabel.c_str(), ImVec2(CancelWidth, 0.0f));
    CancelRect = LastItemRect();
    if (bConfirmPressed)
        Answer(true);
    if (bCancelPressed)
        Answer(false);
    if (GraceFrames < 1 && (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeyPadEnter, false)))
        Answer(true);
    ImGui::PopID();
}
