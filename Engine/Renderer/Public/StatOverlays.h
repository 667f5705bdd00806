#pragma once

// FStatOverlays: the engine's two stat overlays, drawn over the viewport's top right corner:
// "stat fps" (frames per second and the frame time) and "stat unit" (frame, game and draw times in
// milliseconds). Each console command toggles its overlay. The renderer feeds the clock: the frame
// starts when the engine begins a frame, the game part runs until drawing starts, the draw part until
// the frame is shown. Shown figures are averages over half-second windows, so they can be read.

#include "CoreMinimal.h"

#include <string>
#include <vector>

class FStatOverlays
{
public:
    enum class EOverlay : uint8
    {
        Fps,
        Unit,
    };

    struct FLine
    {
        std::string Text;
        FColor Color;
    };

    /** Toggles the overlay a "stat" argument names ("fps", "unit", any case); false for other names. */
    bool ToggleByName(const FString& Name);
    void Toggle(EOverlay Overlay);
    bool IsShown(EOverlay Overlay) const;
    bool IsAnyShown() const { return bShowFps || bShowUnit; }

    /** Clock marks, seconds on one monotonic clock. */
    void MarkFrameStart(double Seconds);
    void MarkDrawStart(double Seconds);
    void MarkDrawEnd(double Seconds);

    /** The lines the shown overlays draw now, top first; fps first, then unit. Reuses OutLines' storage. */
    void GetLines(std::vector<FLine>& OutLines) const;

    /** Milliseconds of the last completed window (or of the last frame before one completed). */
    double GetFrameMilliseconds() const { return Shown.Frame * 1000.0; }
    double GetGameMilliseconds() const { return Shown.Game * 1000.0; }
    double GetDrawMilliseconds() const { return Shown.Draw * 1000.0; }

private:
    struct FTimes
    {
        double Frame = 0.0, Game = 0.0, Draw = 0.0;
    };
    void FinishFrame();

    bool bShowFps = false;
    bool bShowUnit = false;
    double FrameStart = -1.0;
    double DrawStart = -1.0;
    double LastFrameStart = -1.0;
    FTimes Current;
    FTimes Window;
    int32 WindowFrames = 0;
    FTimes Shown;
    bool bWindowCompleted = false;
};
