/*
 * Turns timestamps passed in by the caller into frame, game and draw times, and those into
 * coloured text lines. A frame runs through MarkFrameStart, MarkDrawStart and MarkDrawEnd in that
 * order, and the next MarkFrameStart closes it, since only then is its full length known. Closed
 * frames add up in Window, and their averages go to Shown, the only times GetLines reads.
 */
#include "StatOverlays.h"

#include <cstdio>

namespace
{
constexpr double WindowSeconds = 0.5;

FColor FpsColor(double Fps)
{
    if (Fps >= 30.0)
    {
        return FColor(80, 255, 80, 255);
    }
    return Fps >= 20.0 ? FColor(255, 255, 80, 255) : FColor(255, 80, 80, 255);
}

std::string Format(const char* Pattern, double Value)
{
    char Buffer[64];
    std::snprintf(Buffer, sizeof(Buffer), Pattern, Value);
    return Buffer;
}
} // namespace

bool FStatOverlays::ToggleByName(const FString& Name)
{
    const FString Lower = FString(Name).ToLower();
    if (Lower == "fps")
    {
        Toggle(EOverlay::Fps);
        return true;
    }
    if (Lower == "unit")
    {
        Toggle(EOverlay::Unit);
        return true;
    }
    return false;
}

void FStatOverlays::Toggle(EOverlay Overlay)
{
    bool& bShown = Overlay == EOverlay::Fps ? bShowFps : bShowUnit;
    bShown = !bShown;
}

bool FStatOverlays::IsShown(EOverlay Overlay) const
{
    return Overlay == EOverlay::Fps ? bShowFps : bShowUnit;
}

void FStatOverlays::MarkFrameStart(double Seconds)
{
    // A negative LastFrameStart means no earlier frame exists, so the first call records nothing.
    // FinishFrame must run before Game and Draw are zeroed below, as they still hold the closing
    // frame's times.
    if (LastFrameStart >= 0.0)
    {
        Current.Frame = Seconds - LastFrameStart;
        FinishFrame();
    }
    LastFrameStart = Seconds;
    FrameStart = Seconds;
    Current.Game = Current.Draw = 0.0;
}

void FStatOverlays::MarkDrawStart(double Seconds)
{
    DrawStart = Seconds;
    if (FrameStart >= 0.0)
    {
        Current.Game = Seconds - FrameStart;
    }
}

void FStatOverlays::MarkDrawEnd(double Seconds)
{
    if (DrawStart >= 0.0)
    {
        Current.Draw = Seconds - DrawStart;
    }
}

void FStatOverlays::FinishFrame()
{
    Window.Frame += Current.Frame;
    Window.Game += Current.Game;
    Window.Draw += Current.Draw;
    ++WindowFrames;
    if (Window.Frame >= WindowSeconds)
    {
        // Nine frames of 0.06 s bring the window to 0.54 s, so Shown.Frame becomes 0.54 / 9 = 0.06
        // s, about 16.67 FPS.
        Shown = {Window.Frame / WindowFrames, Window.Game / WindowFrames, Window.Draw / WindowFrames};
        Window = FTimes();
        WindowFrames = 0;
        bWindowCompleted = true;
    }
    else if (!bWindowCompleted)
    {
        // Until the first window fills, the latest single frame is shown instead of an average.
        Shown = Current;
    }
}

void FStatOverlays::GetLines(std::vector<FLine>& OutLines) const
{
    OutLines.clear();
    if (bShowFps)
    {
        // Before a frame has been timed this gives 0 FPS rather than a division by zero.
        const double Fps = Shown.Frame > 0.0 ? 1.0 / Shown.Frame : 0.0;
        OutLines.push_back({Format("%.2f FPS", Fps), FpsColor(Fps)});
        OutLines.push_back({Format("%.2f ms", Shown.Frame * 1000.0), FpsColor(Fps)});
    }
    if (bShowUnit)
    {
        const FColor White(255, 255, 255, 255);
        OutLines.push_back({Format("Frame: %.2f ms", Shown.Frame * 1000.0), White});
        OutLines.push_back({Format("Game: %.2f ms", Shown.Game * 1000.0), White});
        OutLines.push_back({Format("Draw: %.2f ms", Shown.Draw * 1000.0), White});
    }
}
