#pragma once

// What every window test of the application starts with: per-user folders of its own (set as the XDG
// config and data folders, removed afterwards), and the application as qelmark starts it — the real
// game instance, game mode, settings and viewport client, the OpenGL renderer in a GLFW window and
// the interface font.

#include "Application/ApplicationInput.h"
#include "Application/EngineApplication.h"
#include "Math/Color.h"
#include "Math/IntPoint.h"
#include "Math/Vector2D.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

/** A fresh folder under the temporary folder with "config" and "data" below it, set as the per-user
    folders for as long as the object lives. */
class FWindowTestUserFolders
{
public:
    explicit FWindowTestUserFolders(const std::string& Name);
    ~FWindowTestUserFolders();
    FWindowTestUserFolders(const FWindowTestUserFolders&) = delete;
    FWindowTestUserFolders& operator=(const FWindowTestUserFolders&) = delete;

    const std::filesystem::path& Root() const { return RootFolder; }

private:
    std::filesystem::path RootFolder;
};

/** The started application in a new window on the current display; null when the window or the
    start-up fails. OutNativeWindowId (may be null) receives the window's X id. */
std::unique_ptr<FEngineApplication> StartWindowApplication(uint64* OutNativeWindowId = nullptr, bool bInstallInterfaceFont = true);

/** Hands one input event to the window's input state on the game thread, as the platform does;
    it takes effect at the next frame (the caller runs frames). */
void SendWindowInput(EApplicationInputEventType Type, const char* Key, FVector2D Pixel);

/** The window's pixels after three more frames (row 0 at the top), also written to
    Screenshots/<Name> for a person to look at; OutSize receives their size. */
std::vector<FColor> CaptureWindowPixels(FEngineApplication& App, const char* Name, FIntPoint& OutSize);
