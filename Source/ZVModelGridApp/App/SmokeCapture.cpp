/*
 * Turns the command-line option into one delayed capture. A core ticker callback counts frames
 * down, then asks the current capture provider for the whole viewport; the provider's callback
 * writes the image and the report and closes the window last, so both writes come before the close
 * request.
 */
#include "SmokeCapture.h"

#include "Containers/Ticker.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "RuntimeToolsFramework/ZVViewportCaptureProvider.h"
#include "ScreenshotFiles.h"

#include <fstream>
#include <string_view>

namespace
{
// Enough frames for the interface to lay itself out and the window to settle at its size.
constexpr int32 FramesBeforeCapture = 30;

void WriteSceneReport(const FString& ReportFile)
{
    bool bHaveFile = false;
    bool bModified = false;
    FString Name;
    FString Path;
    // Stays -1 when there is no scene subsystem, which sets that case apart from an empty scene's
    // 0.
    int32 NumObjects = -1;
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
    {
        Scene->GetSceneInfo(bHaveFile, Name, Path, bModified);
        NumObjects = Scene->GetNumObjects();
    }
    std::ofstream Report(std::string(ReportFile), std::ios::trunc);
    Report << "scene=" << std::string(Name) << "\nobjects=" << NumObjects << "\n";
}
} // namespace

std::optional<FString> FindSmokeCaptureOption(int argc, char** argv)
{
    constexpr std::string_view Prefix = "--smoke-capture=";
    for (int Index = 1; Index < argc; ++Index)
    {
        const std::string_view Argument(argv[Index]);
        // A bare prefix without a file name is skipped, and the first complete option wins.
        if (Argument.starts_with(Prefix) && Argument.size() > Prefix.size())
        {
            return FString(Argument.substr(Prefix.size()));
        }
    }
    return std::nullopt;
}

void ArmSmokeCapture(const FString& PngFile, std::function<void()> CloseWindow)
{
    // Shared because the lambda is not mutable and may be copied; every copy counts down the same
    // number.
    auto FramesLeft = std::make_shared<int32>(FramesBeforeCapture);
    FTSTicker::GetCoreTicker().AddTicker("SmokeCapture", 0.0f, [FramesLeft, PngFile, CloseWindow](float) {
        // With 30 frames, the first 29 ticks return true to stay registered and the 30th goes on
        // to the capture.
        if (--*FramesLeft > 0)
        {
            return true;
        }
        IZVViewportCaptureProvider* Provider = IZVViewportCaptureProvider::GetCurrent();
        if (!Provider)
        {
            CloseWindow();
            return false;
        }
        // The answer may come after this ticker is gone, so the callback holds its own copies of
        // the file name and CloseWindow.
        Provider->RequestViewportCapture(
            [PngFile, CloseWindow](std::vector<FColor> Pixels, const FIntRect& Rect, FIntPoint) {
                SaveScreenshotPng(PngFile, Pixels, Rect.Size());
                WriteSceneReport(PngFile + ".txt");
                CloseWindow();
            },
            FIntRect());
        return false;
    });
}
