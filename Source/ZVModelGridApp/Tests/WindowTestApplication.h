#pragma once

// What every window test of the application starts with: the application as qelmark starts it — the
// real game instance, game mode, settings and viewport client, the OpenGL renderer in a GLFW window
// and the interface font — and the shared window-test pieces (per-user folders, input, pixels).

#include "WindowTestSupport.h"

#include "Application/EngineApplication.h"

#include <memory>

/** The started application in a new window on the current display; null when the window or the
    start-up fails. OutNativeWindowId (may be null) receives the window's X id. */
std::unique_ptr<FEngineApplication> StartWindowApplication(uint64* OutNativeWindowId = nullptr, bool bInstallInterfaceFont = true);
