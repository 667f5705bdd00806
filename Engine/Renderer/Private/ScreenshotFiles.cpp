/*
 * Finds free names for numbered screenshots and writes captured pixels as opaque PNG files.
 */
#include "ScreenshotFiles.h"

#include "HAL/PlatformProcess.h"
#include "Image/ImageUtils.h"
#include "Misc/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogScreenshot, Log, All);

namespace
{
// Exclusive limit: the highest number is 99999, which still fits the five digits of the name.
constexpr int32 MaxScreenshotIndex = 100000;
}

FString GetScreenshotFolder()
{
    return FPlatformProcess::UserSettingsDir() + "Qelmark2/Screenshots/";
}

// Returns the first free name from InOutIndex upwards and stores the number after it. Starting at
// 3 with number 3 taken gives Screenshot00004.png and leaves 5. The file is not created here. If
// nothing is free the result is empty and the index stays at the limit, so later calls fail
// without searching.
FString FindNextScreenshotFilename(const FString& Folder, int32& InOutIndex)
{
    for (int32 Index = std::max(0, InOutIndex); Index < MaxScreenshotIndex; ++Index)
    {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "Screenshot%05d.png", int(Index));
        FString Candidate = Folder + Name;
        if (!FPaths::FileExists(Candidate))
        {
            InOutIndex = Index + 1;
            return Candidate;
        }
    }
    InOutIndex = MaxScreenshotIndex;
    return FString();
}

bool SaveScreenshotPng(const FString& Filename, const std::vector<FColor>& Pixels, FIntPoint Size)
{
    if (FString(FPaths::GetExtension(Filename)).ToLower() != "png")
    {
        UE_LOG(LogScreenshot, Warning, "Screenshots are PNG files: '%s' has another extension", Filename.c_str());
        return false;
    }
    // Multiplied as int64 so that large sizes cannot overflow; the product must match the pixel
    // count, as the copy below relies on it.
    if (Size.X <= 0 || Size.Y <= 0 || int64(Size.X) * int64(Size.Y) != int64(Pixels.size()))
    {
        UE_LOG(LogScreenshot, Warning, "No pixels to write to '%s'", Filename.c_str());
        return false;
    }
    FImage Image;
    if (!Image.Init(Size.X, Size.Y, ERawImageFormat::BGRA8, EGammaSpace::sRGB))
    {
        return false;
    }
    static_assert(sizeof(FColor) == 4);
    // Copies raw bytes, so FColor must have the same B, G, R, A order as the image format.
    std::memcpy(Image.RawData.data(), Pixels.data(), Pixels.size() * sizeof(FColor));
    // Translucent draws leave partial alpha in the framebuffer; the picture on screen is opaque.
    for (size_t Pixel = 0; Pixel < Pixels.size(); ++Pixel)
    {
        Image.RawData[Pixel * 4 + 3] = 255;
    }
    if (!FImageUtils::SaveImageByExtension(Filename.c_str(), Image))
    {
        UE_LOG(LogScreenshot, Warning, "Could not write the screenshot '%s'", Filename.c_str());
        return false;
    }
    UE_LOG(LogScreenshot, Log, "Screenshot written to %s", Filename.c_str());
    return true;
}
