#pragma once

// What window tests need besides the window itself: per-user folders of their own for the duration
// of a test, input handed to the window's input state on the game thread as the platform hands it,
// and the window's pixels read back after the next frames (also saved under Screenshots/ for a
// person to look at). Header-only, so every test target that opens a real window can use it.

#include "Application/ApplicationInput.h"
#include "Application/ApplicationWindowHooks.h"
#include "Application/EngineApplication.h"
#include "Async/Async.h"
#include "Math/Color.h"
#include "Math/IntPoint.h"
#include "Math/Vector2D.h"
#include "OpenGLRenderer.h"
#include "ScreenshotFiles.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

/** A fresh folder under the temporary folder with "config" and "data" below it, set as the per-user
    folders for as long as the object lives. */
class FWindowTestUserFolders
{
public:
    explicit FWindowTestUserFolders(const std::string& Name)
        : RootFolder(std::filesystem::temp_directory_path() / ("qelmark_" + Name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(RootFolder);
        std::filesystem::create_directories(RootFolder);
        ::setenv("XDG_CONFIG_HOME", (RootFolder / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (RootFolder / "data").c_str(), 1);
    }
    ~FWindowTestUserFolders()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(RootFolder, Ignored);
    }
    FWindowTestUserFolders(const FWindowTestUserFolders&) = delete;
    FWindowTestUserFolders& operator=(const FWindowTestUserFolders&) = delete;

    const std::filesystem::path& Root() const { return RootFolder; }

private:
    std::filesystem::path RootFolder;
};

/** Hands one input event to the window's input state on the game thread, as the platform does;
    it takes effect at the next frame (the caller runs frames). Modifiers are the keys the event
    carries as held, as the keyboard reports them with a key (Ctrl for a Ctrl+Z, say). */
inline void SendWindowInput(EApplicationInputEventType Type, const char* Key, FVector2D Pixel,
                            FApplicationModifierState Modifiers = {})
{
    FApplicationInputEvent Event;
    Event.Type = Type;
    Event.Key = FName(Key);
    Event.CursorPosition = Pixel;
    Event.bFocused = true;
    Event.Modifiers = Modifiers;
    AsyncTask(ENamedThreads::GameThread, [Event] {
        FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
        Hooks.GetInputState().ApplyEvent(Event, Hooks.PreprocessInput(Event));
    });
}

/** The window's pixels after three more frames (row 0 at the top), also written to
    Screenshots/<Name>; OutSize receives their size. */
inline std::vector<FColor> CaptureWindowPixels(FEngineApplication& App, const char* Name, FIntPoint& OutSize)
{
    App.RunFrames(3);
    std::vector<FColor> Result;
    FOpenGLRenderer::Get()->RequestPixelCapture(FIntRect(0, 0, 1 << 16, 1 << 16),
                                                [&](const std::vector<FColor>& Pixels, FIntPoint Size) {
                                                    Result = Pixels;
                                                    OutSize = Size;
                                                });
    App.RunFrames(1);
    std::filesystem::create_directories("Screenshots");
    SaveScreenshotPng(FString((std::filesystem::path("Screenshots") / Name).string()), Result, OutSize);
    return Result;
}
