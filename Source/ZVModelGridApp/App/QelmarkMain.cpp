// qelmark: opens the window, runs the application until the window closes, and shuts it down.

#include "ModelGridAppUserSettings.h"
#include "SmokeCapture.h"
#include "ToolsFrameworkDemoGameModeBase.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"
#include "ZVInterfaceFont.h"

#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "OpenGLRenderer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const std::optional<FString> SmokeCaptureFile = FindSmokeCaptureOption(argc, argv);

    FWindowSettings Window;
    Window.Title = "Qelmark 2";
    Window.Size = FIntPoint(1024, 768);
    std::unique_ptr<FGlfwApplicationPlatform> Platform = FGlfwApplicationPlatform::Create(Window);
    if (!Platform)
    {
        std::fprintf(stderr, "qelmark: no window could be opened (is there a display with OpenGL 3.3?)\n");
        return 1;
    }

    FGlfwApplicationPlatform* WindowPlatform = Platform.get();

    FApplicationSettings Settings;
    Settings.ProjectName = "Qelmark2";
    Settings.GameInstanceClass = UZVGameInstance::StaticClass();
    Settings.GameModeClass = AToolsFrameworkDemoGameModeBase::StaticClass();
    Settings.GameUserSettingsClass = UModelGridAppUserSettings::StaticClass();
    Settings.GameViewportClientClass = UZVGameViewportClient::StaticClass();
    Settings.bOpenLogFile = true;
    FEngineApplication Application(Settings, std::make_unique<FOpenGLRenderer>(), std::move(Platform));
    if (!Application.Startup())
    {
        std::fprintf(stderr, "qelmark: the application could not start\n");
        return 1;
    }
    InstallInterfaceFont();
    if (SmokeCaptureFile)
    {
        ArmSmokeCapture(*SmokeCaptureFile, [WindowPlatform] { WindowPlatform->RequestClose(); });
    }
    const int32 ExitCode = Application.Run();
    Application.Shutdown();
    return ExitCode;
}
