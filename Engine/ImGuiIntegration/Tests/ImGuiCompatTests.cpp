/*
 * Exercises separator titles, item tooltips and the keyboard capture request through whole frames
 * of the test world. Separators are judged by numbers: MeasureSeparator runs inside a frame and
 * reports how many vertices and how much height one call added. Tooltips are judged by whether
 * ImGui's own tooltip window is active in the current frame. The capture test asks the module
 * after each group of frames, since a request made while drawing shows its effect only later.
 */
#include "ImGuiTestWorld.h"

#include <string>

using FImGuiCompat = FImGuiTestWorld;

namespace
{
struct FSeparatorResult
{
    int32 Vertices = 0;
    float Height = 0.0f;
};

// Vertices and item height of one SeparatorText drawn after Setup in a fresh window.
FSeparatorResult MeasureSeparator(const std::function<void()>& Setup, const std::function<void()>& Cleanup)
{
    FSeparatorResult Result;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 200));
    // Calls within one frame share this window name, so ImGui appends the later ones to the same
    // window and its draw list keeps growing.
    ImGui::Begin("Separators", nullptr, ImGuiWindowFlags_NoSavedSettings);
    Setup();
    ImDrawList* List = ImGui::GetWindowDrawList();
    // Taken after Setup, so that the difference below holds the separator's vertices alone,
    // whatever the list already contained.
    const int32 Before = List->VtxBuffer.Size;
    ImGui::SeparatorText("Section##hidden");
    Result.Vertices = List->VtxBuffer.Size - Before;
    Result.Height = ImGui::GetItemRectSize().y;
    // Pushed styles have to be popped before End, because ImGui expects a window to leave the
    // style stack as it found it.
    Cleanup();
    ImGui::End();
    return Result;
}
} // namespace

TEST_F(FImGuiCompat, SeparatorTextDrawsItsTitleAndLinesByTheStyleValues)
{
    FSeparatorResult Plain, NoBorder, Padded, AfterPop, Centred;
    Frame([&] {
        const float TextHeight = ImGui::GetTextLineHeight();
        Plain = MeasureSeparator([] {}, [] {});
        // A border of 0 draws no lines, which leaves the vertices of the title alone as the base
        // for the counts below.
        NoBorder = MeasureSeparator([] { ImGui::PushStyleVar(ImGuiStyleVar_SeparatorTextBorderSize, 0.0f); },
                                    [] { ImGui::PopStyleVar(); });
        Padded = MeasureSeparator([] { ImGui::PushStyleVar(ImGuiStyleVar_SeparatorTextPadding, ImVec2(20, 10)); },
                                  [] { ImGui::PopStyleVar(); });
        // A popped value must not come back when an ordinary value takes its place on the stack.
        AfterPop = MeasureSeparator(
            [] {
                ImGui::PushStyleVar(ImGuiStyleVar_SeparatorTextBorderSize, 0.0f);
                ImGui::PopStyleVar();
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
            },
            [] { ImGui::PopStyleVar(); });
        Centred = MeasureSeparator(
            [] {
                ImGui::PushStyleVar(ImGuiStyleVar_SeparatorTextAlign, ImVec2(0.5f, 0.5f));
                ImGui::PushStyleVar(ImGuiStyleVar_SeparatorTextBorderSize, 30.0f);
            },
            [] { ImGui::PopStyleVar(2); });
        // Vertical padding counts twice, above and below the text: the pushed 10 adds 20, and the
        // plain 6 is 3 on each side.
        EXPECT_FLOAT_EQ(Plain.Height, TextHeight + 6.0f);
        EXPECT_FLOAT_EQ(Padded.Height, TextHeight + 20.0f);
        EXPECT_FLOAT_EQ(Centred.Height, 30.0f) << "a thick line makes the row as tall as the line";
        EXPECT_FLOAT_EQ(ImGui::GetSeparatorTextBorderSize(), 3.0f) << "every pushed value was popped";
    });
    const int32 TextVertices = NoBorder.Vertices;
    // Each letter is a quad of 4 vertices, so "Section" gives 28; ImGui does not show the text
    // from ## on.
    EXPECT_EQ(TextVertices, 7 * 4) << "only the seven visible letters";
    // Each line is a filled rectangle of 4 vertices, so two lines add 8.
    EXPECT_EQ(Plain.Vertices, TextVertices + 8) << "a short line before the title and a long one after it";
    EXPECT_EQ(AfterPop.Vertices, Plain.Vertices);
    EXPECT_EQ(Centred.Vertices, TextVertices + 8);
}

TEST_F(FImGuiCompat, ItemTooltipsShowOnlyWhileTheItemIsHovered)
{
    struct FCase
    {
        FVector2D Cursor;
        bool bShown;
    };
    // The button covers x 110 to 190 and y 130 to 160. The second point misses it but is still
    // inside the window, so hovering the window alone must not show the tip.
    const FCase Cases[] = {{FVector2D(130, 140), true}, {FVector2D(250, 250), false}};
    for (const FCase& Case : Cases)
    {
        MoveMouse(Case.Cursor);
        bool bBegun = false;
        bool bSetShown = false;
        bool bBeginShown = false;
        // ImGui finds the hovered window from what earlier frames drew, so the frames repeat and
        // the values of the last pass are checked.
        for (int32 FrameIndex = 0; FrameIndex < 3; ++FrameIndex)
        {
            Frame([&] {
                Window([&] {
                    ImGui::SetCursorScreenPos(ImVec2(110, 130));
                    ImGui::Button("Hover me", ImVec2(80, 30));
                    ImGui::SetItemTooltip("%s", "tip");
                    ImGuiWindow* Tooltip = ImGui::FindWindowByName("##Tooltip_00");
                    // ImGui keeps a window after it stops being drawn, so finding it proves
                    // nothing; Active tells whether this frame submitted it.
                    bSetShown = Tooltip && Tooltip->Active;
                });
            });
            Frame([&] {
                Window([&] {
                    ImGui::SetCursorScreenPos(ImVec2(110, 130));
                    ImGui::Button("Hover me", ImVec2(80, 30));
                    bBegun = ImGui::BeginItemTooltip();
                    // EndTooltip may be called only when the begin call returned true.
                    if (bBegun)
                    {
                        ImGui::TextUnformatted("tip");
                        ImGui::EndTooltip();
                    }
                    ImGuiWindow* Tooltip = ImGui::FindWindowByName("##Tooltip_00");
                    bBeginShown = Tooltip && Tooltip->Active;
                });
            });
        }
        EXPECT_EQ(bSetShown, Case.bShown) << Case.Cursor.X;
        EXPECT_EQ(bBegun, Case.bShown) << Case.Cursor.X;
        EXPECT_EQ(bBeginShown, Case.bShown) << Case.Cursor.X;
    }
}

TEST_F(FImGuiCompat, NextFrameKeyboardCaptureIsHonoured)
{
    // Like newer versions, a request made in one frame holds from the next frame on.
    Frame([] { ImGui::SetNextFrameWantCaptureKeyboard(true); });
    // This frame runs under the request of the frame before it and makes a new one for the next.
    Frame([] { ImGui::SetNextFrameWantCaptureKeyboard(true); });
    EXPECT_TRUE(Module->WantsKeyboard(World));
    EXPECT_TRUE(Send(EApplicationInputEventType::KeyDown, "H")) << "hotkeys must not see keys the interface claims";
    Send(EApplicationInputEventType::KeyUp, "H");
    // The last request can still hold during the first of these empty frames, so the capture is
    // checked after the second.
    Frame();
    Frame();
    EXPECT_FALSE(Module->WantsKeyboard(World));
}
