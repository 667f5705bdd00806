// qelmark: opens the window, runs the application until the window closes, and shuts it down.

#include "ModelGridAppUserSettings.h"
#include "SmokeCapture.h"
#include "ToolsFrameworkDemoGameModeBase.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"
#include "ZVInterfaceFont.h"

#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "ImGuiModule.h"
#include "Misc/App.h"
#include "OpenGLRenderer.h"
#include "UObject/Package.h"

#include <algorithm>
#include <cstdio>

namespace
{
const char* const ProjectName = "Qelmark2";

/** The size the game instance will give the window, read from the saved settings before the window
    opens, so that it opens at that size instead of jumping to it. */
FIntPoint SavedWindowSize()
{
    FApp::SetProjectName(ProjectName);
    UModelGridAppUserSettings* Saved = NewObject<UModelGridAppUserSettings>(GetTransientPackage());
    Saved->LoadSettings();
    const FIntPoint Size = UZVGameInstance::GetStartupWindowSize(*Saved);
    Saved->MarkAsGarbage();
    if (Size.X <= 0 || Size.Y <= 0)
    {
        return FWindowSettings().Size;
    }
    // The bounds the window applies to any resolution it is given.
    return FIntPoint(std::clamp(Size.X, 64, 16384), std::clamp(Size.Y, 64, 16384));
}

/** One display scale for the interface, the HUD and the camera: the window's content scale, now and
    whenever it changes; the interface font is sized by it. */
void FollowWindowContentScale(FGlfwApplicationPlatform& WindowPlatform)
{
    FImGuiContextManager& Contexts = FImGuiModule::Get().GetContextManager();
    Contexts.SetDisplayScale(WindowPlatform.GetContentScale());
    WindowPlatform.OnContentScaleChanged = [](float Scale) { FImGuiModule::Get().GetContextManager().SetDisplayScale(Scale); };
}
}

int main(int argc, char** argv)
{
    const std::optional<FString> SmokeCaptureFile = FindSmokeCaptureOption(argc, argv);

    FWindowSettings Window;
    Window.Title = "Qelmark 2";
    Window.Size = SavedWindowSize();
    std::unique_ptr<FGlfwApplicationPlatform> Platform = FGlfwApplicationPlatform::Create(Window);
    if (!Platform)
    {
        std::fprintf(stderr, "qelmark: no window could be opened (is there a display with OpenGL 3.3?)\n");
        return 1;
    }

    FGlfwApplicationPlatform* WindowPlatform = Platform.get();

    FApplicationSettings Settings;
    Settings.ProjectName = ProjectName;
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
    FollowWindowContentScale(*WindowPlatform);
    if (SmokeCaptureFile)
    {
        ArmSmokeCapture(*SmokeCaptureFile, [WindowPlatform] { WindowPlatform->RequestClose(); });
    }
    const int32 ExitCode = Application.Run();
    Application.Shutdown();
    return ExitCode;
}
