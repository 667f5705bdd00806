// The modal loop in a real window under Xvfb: it shows the last picture dimmed with its own interface
// on top, a click on its button answers it while the usual input listeners hear only the release,
// the frame it interrupted gets its picture back, and it refuses to start without a window or inside
// another modal loop.

#include "Application/ApplicationWindowHooks.h"
#include "Application/GlfwApplicationPlatform.h"
#include "Application/ModalLoop.h"
#include "XvfbDisplay.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include "imgui.h"

#include <vector>

namespace
{
struct FRgb
{
    int R = 0;
    int G = 0;
    int B = 0;
};

FRgb ReadPixel(GLenum Buffer, FIntPoint Size, int32 X, int32 Y)
{
    unsigned char Pixel[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(Buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(X, Size.Y - 1 - Y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);
    return FRgb{Pixel[0], Pixel[1], Pixel[2]};
}

void FillBackBuffer(float R, float G, float B)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(R, G, B, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

/** Records what the usual input listeners hear. */
struct FListener : IApplicationInputPreprocessor
{
    bool HandleInputEvent(const FApplicationInputEvent& Event) override
    {
        Heard.push_back(Event.Type);
        return false;
    }
    std::vector<EApplicationInputEventType> Heard;
};

void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
{
    FApplicationInputEvent Event;
    Event.Type = Type;
    Event.Key = FName(Key);
    Event.CursorPosition = Pixel;
    FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
    Hooks.GetInputState().ApplyEvent(Event, Hooks.PreprocessInput(Event));
}

void DrawAnswerButton(bool& bAnswered)
{
    ImGui::SetNextWindowPos(ImVec2(100, 100));
    ImGui::Begin("Question", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    if (ImGui::Button("Answer", ImVec2(200, 80)))
    {
        bAnswered = true;
    }
    ImGui::End();
}

class FModalLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Display.Start())
        {
            GTEST_SKIP() << "No Xvfb binary or display";
        }
        FWindowSettings Settings;
        Settings.Size = FIntPoint(640, 480);
        Platform = FGlfwApplicationPlatform::Create(Settings);
        ASSERT_NE(Platform, nullptr);
        Size = Platform->GetViewportSize();
        // Until the server has mapped the window, what is shown on it is lost.
        for (int32 Frame = 0; Frame < 20; ++Frame)
        {
            Platform->PumpMessages();
            usleep(10000);
        }
    }

    FXvfbDisplay Display;
    std::unique_ptr<FGlfwApplicationPlatform> Platform;
    FIntPoint Size;
};

TEST_F(FModalLoopTest, ShowsTheLastPictureDimmedAndAClickOnItsButtonAnswersIt)
{
    FillBackBuffer(1.0f, 0.0f, 0.0f);
    Platform->Present();
    Platform->FinishFrame();
    FListener Listener;
    FApplicationWindowHooks::Get().AddInputPreprocessor(&Listener);

    bool bAnswered = false;
    int32 Frames = 0;
    FRgb Backdrop;
    FRgb UnderButton;
    const FVector2D Button(200, 140);
    const bool bRan = RunModalLoop(
        [&] {
            switch (++Frames)
            {
            case 10:
                // Asked before a frame: the back buffer still holds the frame just shown (llvmpipe keeps it).
                Backdrop = ReadPixel(GL_BACK, Size, 20, Size.Y - 20);
                UnderButton = ReadPixel(GL_BACK, Size, int32(Button.X), int32(Button.Y));
                break;
            case 11: Send(EApplicationInputEventType::MouseMove, "", Button); break;
            case 12: Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Button); break;
            case 13: Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Button); break;
            default: break;
            }
            return bAnswered || Frames > 300;
        },
        [&] { DrawAnswerButton(bAnswered); });
    FApplicationWindowHooks::Get().RemoveInputPreprocessor(&Listener);

    EXPECT_TRUE(bRan);
    EXPECT_TRUE(bAnswered) << "the click reached the modal interface";
    EXPECT_LT(Frames, 30);
    EXPECT_NEAR(Backdrop.R, 105, 12) << "the last picture, dimmed";
    EXPECT_LT(Backdrop.G + Backdrop.B, 20);
    EXPECT_GT(UnderButton.B, UnderButton.R) << "the button is drawn over it";
    std::erase(Listener.Heard, EApplicationInputEventType::FocusChanged);
    EXPECT_EQ(Listener.Heard, std::vector<EApplicationInputEventType>{EApplicationInputEventType::MouseButtonUp})
        << "the usual listeners hear the release, not the move or the press";
    EXPECT_FALSE(FApplicationWindowHooks::Get().GetInputState().IsLeftMouseDown());
    EXPECT_FALSE(IsModalLoopRunning());
}

TEST_F(FModalLoopTest, AnInterruptedFrameGetsItsPictureBack)
{
    Platform->MakeCurrent();  // a frame is being drawn
    FillBackBuffer(0.0f, 1.0f, 0.0f);
    int32 Frames = 0;
    EXPECT_TRUE(RunModalLoop([&] { return ++Frames > 3; }, {}));
    const FRgb Restored = ReadPixel(GL_BACK, Size, 10, 10);
    EXPECT_GT(Restored.G, 240);
    EXPECT_LT(Restored.R + Restored.B, 15);
}

TEST_F(FModalLoopTest, RefusesToRunInsideAnotherModalLoop)
{
    int32 Frames = 0;
    bool bInnerRan = true;
    RunModalLoop([&] { return ++Frames > 2; }, [&] { bInnerRan = RunModalLoop([] { return true; }, {}); });
    EXPECT_FALSE(bInnerRan);
}
} // namespace

TEST(ModalLoopWithoutWindow, ReturnsAtOnce)
{
    int32 Asked = 0;
    EXPECT_FALSE(RunModalLoop([&] { return ++Asked > 100; }, {}));
    EXPECT_EQ(Asked, 0);
}
