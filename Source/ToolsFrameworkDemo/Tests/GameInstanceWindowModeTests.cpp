// The window mode and resolution the application starts with.

#include "ZVGameInstance.h"

#include "GameFramework/GameUserSettings.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

namespace
{
TEST(GameInstanceWindowMode, StartsWindowedAtASizeThatSuitsTheDesktop)
{
    struct FCase
    {
        const char* Label;
        EWindowMode::Type Mode;
        std::vector<FIntPoint> Resolutions;
        FIntPoint ExpectedResolution;
        FIntPoint ExpectedConfirmed;
    };
    // The two sizes differ from each other and from the candidate sizes below, so the result shows
    // which source was used.
    const FIntPoint Current(1600, 900);
    const FIntPoint LastConfirmed(1024, 768);
    // The windowed row passes 640 x 480 on purpose: the list must be ignored in that mode.
    const FCase Cases[] = {
        {"fullscreen, three sizes: the second-largest", EWindowMode::Fullscreen,
         {FIntPoint(800, 600), FIntPoint(1280, 720), FIntPoint(1920, 1080)}, FIntPoint(1280, 720), FIntPoint(1280, 720)},
        {"fullscreen, one size: that one", EWindowMode::Fullscreen, {FIntPoint(1280, 720)}, FIntPoint(1280, 720),
         FIntPoint(1280, 720)},
        {"windowed fullscreen, no sizes: unchanged but confirmed", EWindowMode::WindowedFullscreen, {}, Current, Current},
        {"already windowed: the last confirmed size", EWindowMode::Windowed, {FIntPoint(640, 480)}, LastConfirmed,
         LastConfirmed},
    };
    for (const FCase& Case : Cases)
    {
        UGameUserSettings* Settings = NewObject<UGameUserSettings>(GetTransientPackage());
        // Confirming 1024 x 768 and then setting 1600 x 900 leaves a current resolution that
        // differs from the confirmed one, which is the state the windowed path has to undo.
        Settings->SetScreenResolution(LastConfirmed);
        Settings->SetFullscreenMode(Case.Mode);
        Settings->ConfirmVideoMode();
        Settings->SetScreenResolution(Current);

        // Asked before the rules are applied, because they change the mode and the resolution it
        // reads.
        const FIntPoint OpenedAt = UZVGameInstance::GetStartupWindowSize(*Settings);
        UZVGameInstance::ApplyStartupWindowMode(*Settings, Case.Resolutions);
        // In the other modes the sizes may differ: with three candidates the window opens at 1600
        // x 900 and then moves to 1280 x 720.
        if (Case.Mode == EWindowMode::Windowed)
        {
            EXPECT_EQ(OpenedAt, Settings->GetScreenResolution()) << "the window opens at the size it keeps";
        }
        EXPECT_EQ(Settings->GetFullscreenMode(), EWindowMode::Windowed) << Case.Label;
        EXPECT_EQ(Settings->GetScreenResolution(), Case.ExpectedResolution) << Case.Label;
        EXPECT_EQ(Settings->GetLastConfirmedScreenResolution(), Case.ExpectedConfirmed) << Case.Label;
        if (Case.Mode != EWindowMode::Windowed)
        {
            // The windowed path returns without confirming anything, so the confirmed mode is
            // checked for the other rows.
            EXPECT_EQ(Settings->GetLastConfirmedFullscreenMode(), EWindowMode::Windowed) << Case.Label;
        }
        Settings->MarkAsGarbage();
    }
}
} // namespace
