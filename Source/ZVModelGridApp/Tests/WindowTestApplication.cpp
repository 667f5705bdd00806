#include "WindowTestApplication.h"

#include "ModelGridAppUserSettings.h"
#include "ToolsFrameworkDemoGameModeBase.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"
#include "ZVInterfaceFont.h"

#include "Application/GlfwApplicationPlatform.h"
#include "OpenGLRenderer.h"

#include <cstdlib>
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
