#pragma once

// Screenshot files: where the high-resolution screenshots go, how they are numbered, and how captured
// pixels become a PNG file.

#include "CoreMinimal.h"

#include <vector>

/** The per-user folder of high-resolution screenshots ("Qelmark2/Screenshots/" in the user data folder),
    with a trailing '/'. */
FString GetScreenshotFolder();

/** The first Folder + "ScreenshotNNNNN.png" (five digits) that does not exist yet, trying numbers from
    InOutIndex upwards; InOutIndex becomes the number after the one chosen. Empty when 100000 are taken. */
FString FindNextScreenshotFilename(const FString& Folder, int32& InOutIndex);

/** Writes captured pixels (BGRA8, rows top first, Size.X * Size.Y entries) as an opaque PNG file,
    atomically, creating its folder. False, with nothing written, when Filename does not end in ".png",
    the size does not match the pixels, or the write fails. */
bool SaveScreenshotPng(const FString& Filename, const std::vector<FColor>& Pixels, FIntPoint Size);
