/*
 * Builds and starts a complete engine application around a new GLFW window, handing it over only
 * once start-up has succeeded.
 */
#include "WindowTestApplication.h"

#include "ModelGridAppUserSettings.h"
#include "ToolsFrameworkDemoGameModeBase.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"
#include "ZVInterfaceFont.h"

#include "Application/GlfwApplicationPlatform.h"
#include "OpenGLRenderer.h"

std::unique_ptr<FEngineApplication> StartWindowApplication(uint64* OutNativeWindowId, bool bInstallInterfaceFont)
{
    std::unique_ptr<FGlfwApplicationPlatform> Platform = FGlfwApplicationPlatform::Create(FWindowSettings());
    if (!Platform)
    {
        return nullptr;
    }
    // The id has to be read here because Platform is moved into the application below and is null
    // afterwards. A caller can therefore receive an id even when Startup then fails.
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
    // On failure, returning destroys App, so the caller never holds a half-started application.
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
