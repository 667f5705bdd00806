#include "WindowTestApplication.h"

#include "ModelGridAppUserSettings.h"
#include "ToolsFrameworkDemoGameModeBase.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"
#include "ZVInterfaceFont.h"

#include "Application/ApplicationWindowHooks.h"
#include "Application/GlfwApplicationPlatform.h"
#include "Async/Async.h"
#include "OpenGLRenderer.h"
#include "ScreenshotFiles.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

FWindowTestUserFolders::FWindowTestUserFolders(const std::string& Name)
    : RootFolder(std::filesystem::temp_directory_path() / ("qelmark_" + Name + "_" + std::to_string(::getpid())))
{
    std::filesystem::remove_all(RootFolder);
    std::filesystem::create_directories(RootFolder);
    setenv("XDG_CONFIG_HOME", (RootFolder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (RootFolder / "data").c_str(), 1);
}

FWindowTestUserFolders::~FWindowTestUserFolders()
{
    std::error_code Ignored;
    std::filesystem::remove_all(RootFolder, Ignored);
}

std::unique_ptr<FEngineApplication> StartWindowApplication(uint64* OutNativeWindowId, bool bInstallInterfaceFont)
{
    std::unique_ptr<FGlfwApplicationPlatform> Platform = FGlfwApplicationPlatform::Create(FWindowSettings());
    if (!Platform)
    {
        return nullptr;
    }
    if (OutNativeWindowId)
    {
        *OutNativeWindowId = Platform->GetNativeWindowId();
    }
    FApplicationSettings Settings;
    Settings.GameInstanceClass = UZVGameInstance::StaticClass();
    Settings.GameModeClass = AToolsFrameworkDemoGameModeBase::StaticClass();
    Settings.GameUserSettingsClass = UModelGridAppUserSettings::StaticClass();
    Settings.GameViewportClientClass = UZVGameViewportClient::StaticClass();
    auto App = std::make_unique<FEngineApplication>(Settings, std::make_unique<FOpenGLRenderer>(), std::move(Platform));
    if (!App->Startup())
    {
        return nullptr;
    }
    if (bInstallInterfaceFont)
    {
        InstallInterfaceFont();
    }
    return App;
}

void SendWindowInput(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
{
    FApplicationInputEvent Event;
    Event.Type = Type;
    Event.Key = FName(Key);
    Event.CursorPosition = Pixel;
    Event.bFocused = true;
    AsyncTask(ENamedThreads::GameThread, [Event] {
        FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
        Hooks.GetInputState().ApplyEvent(Event, Hooks.PreprocessInput(Event));
    });
}

std::vector<FColor> CaptureWindowPixels(FEngineApplication& App, const char* Name, FIntPoint& OutSize)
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
