#pragma once

// A hidden start-up option for automated runs: "--smoke-capture=<file.png>" lets the application draw
// a few frames, captures the whole viewport through the viewport client into that PNG file, writes
// the scene's name and object count to "<file.png>.txt", and then closes the window.

#include "CoreMinimal.h"

#include <functional>
#include <optional>

/** The capture file named on the command line, if any. */
std::optional<FString> FindSmokeCaptureOption(int argc, char** argv);

/** Arms the capture for the running application; CloseWindow runs once the files are written (or the
    capture could not be asked for). */
void ArmSmokeCapture(const FString& PngFile, std::function<void()> CloseWindow);
