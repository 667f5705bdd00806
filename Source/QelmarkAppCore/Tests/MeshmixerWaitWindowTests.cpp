// An import from a Meshmixer that takes its time, in the real window under Xvfb: the window keeps
// drawing while Meshmixer holds its answer, the message strip says that Meshmixer is being waited
// for (for longer than the strip keeps a message), and once the answer comes the imported objects
// are in the scene and the notice is gone.

#include "SlowMeshmixer.h"
#include "TexturedSquareWindowFixture.h"

#include "FrameworkUI/ZVToolMessages.h"
#include "ImGuiModule.h"
#include "QelmarkAppSubsystem.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <chrono>
#include <functional>

namespace
{
class FMeshmixerWaitWindowTest : public TexturedSquareWindow::FTexturedSquareWindowTest
{
protected:
    void SetUp() override
    {
        FTexturedSquareWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UQelmarkAppSubsystem::SetMeshmixerLink({});  // the live link over loopback UDP
        FZVToolMessages::Get().Clear();
        Meshmixer = std::make_unique<FSlowMeshmixer>();
    }
    void TearDown() override
    {
        if (Meshmixer)
        {
            Meshmixer->bHold = false;
            RunFramesUntil([] { return !UQelmarkAppSubsystem::Get()->IsMeshmixerOperationRunning(); });
        }
        Meshmixer.reset();
        FMeshmixerLinkSettings::Get() = Saved;
        FZVToolMessages::Get().Clear();
        FTexturedSquareWindowTest::TearDown();
    }
    /** Runs frames until Done (at most half a minute); false when it never came. */
    bool RunFramesUntil(const std::function<bool()>& Done)
    {
        const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Done() && std::chrono::steady_clock::now() < Until)
            App->RunFrames(1);
        return Done();
    }
    /** The bright text pixels of the message strip in Pixels; -1 when the strip is not drawn. */
    int64 StripTextPixels(const std::vector<FColor>& Pixels) const
    {
        ImGuiContext& Interface = *FImGuiModule::Get().GetContextManager().FindWorldContext(App->GetWorld())->GetContext();
        const ImGuiWindow* Strip = nullptr;
        for (const ImGuiWindow* Window : Interface.Windows)
            if (std::string(Window->Name) == FZVToolMessages::WindowName && Window->Active)
                Strip = Window;
        if (!Strip)
            return -1;
        int64 Bright = 0;
        for (int32 Y = std::max(0, int32(Strip->Pos.y)); Y < int32(Strip->Pos.y + Strip->Size.y) && Y < CaptureSize.Y; ++Y)
            for (int32 X = std::max(0, int32(Strip->Pos.x)); X < int32(Strip->Pos.x + Strip->Size.x) && X < CaptureSize.X; ++X)
                Bright += Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)].R > 180 ? 1 : 0;
        return Bright;
    }

    const FMeshmixerLinkSettings Saved = FMeshmixerLinkSettings::Get();
    std::unique_ptr<FSlowMeshmixer> Meshmixer;
};
} // namespace

TEST_F(FMeshmixerWaitWindowTest, TheWindowDrawsAndSaysSoWhileMeshmixerTakesItsTime)
{
    UQelmarkAppSubsystem* AppSubsystem = UQelmarkAppSubsystem::Get();
    ASSERT_NE(AppSubsystem, nullptr);
    Meshmixer->bHold = true;
    AppSubsystem->ImportFromMeshmixer(false);
    ASSERT_TRUE(RunFramesUntil([&] { return Meshmixer->Waiting > 0; }));

    // Frames of a second each: the notice outlasts the time the strip shows a message for.
    for (int32 Frame = 0; Frame < 3 * int32(FZVToolMessages::NotificationSeconds); ++Frame)
        App->TickFrame(1.0f);
    const std::vector<FColor> Waiting = Capture("meshmixer_waiting.png");
    EXPECT_GT(Meshmixer->Waiting, 0) << "these frames were drawn while Meshmixer held its answer";
    EXPECT_GT(StripTextPixels(Waiting), 100) << "the strip shows the notice";
    bool bNotice = false;
    for (const FZVToolMessage& Message : FZVToolMessages::Get().GetMessages())
        bNotice = bNotice || Message.Text == "Importing from Meshmixer...";
    EXPECT_TRUE(bNotice);

    Meshmixer->bHold = false;
    ASSERT_TRUE(RunFramesUntil([&] { return !AppSubsystem->IsMeshmixerOperationRunning(); }));
    App->RunFrames(3);
    const std::vector<FColor> Done = Capture("meshmixer_imported.png");
    EXPECT_EQ(StripTextPixels(Done), -1) << "the notice is gone with the answer";
    int32 Imported = 0;
    Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) { Imported += AppSubsystem->GetMeshmixerObjectID(Object) >= 0 ? 1 : 0; });
    EXPECT_EQ(Imported, 2);
}
