#pragma once

// The fixture the tools' window tests start from: an Xvfb display, per-user folders of the test's
// own, the application as qelmark starts it in a real window, the tools and scene subsystems and the
// renderer, and no ground grid, so everything but the scene's objects is the plain background.
// Without Xvfb the tests skip. A test that leaves a tool running has it cancelled at the end.

#include "WindowTestApplication.h"
#include "XvfbDisplay.h"

#include "Application/GlfwApplicationPlatform.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class FToolWindowTest : public ::testing::Test
{
protected:
    /** FolderName names the test's temporary user folders; StartFrames run before the test begins. */
    explicit FToolWindowTest(std::string InFolderName, int32 InStartFrames = 10)
        : FolderName(std::move(InFolderName)), StartFrames(InStartFrames)
    {
    }

    void SetUp() override
    {
        if (!Display.Start())
            GTEST_SKIP() << "No Xvfb binary or display";
        Folders = std::make_unique<FWindowTestUserFolders>(FolderName);
        App = StartWindowApplication(&Window);
        ASSERT_NE(App, nullptr);
        App->RunFrames(StartFrames);
        Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
        Scene = UZVSceneSubsystem::GetInstance();
        Renderer = FOpenGLRenderer::Get();
        ASSERT_TRUE(Tools && Scene && Renderer && Tools->ContextActor);
        UZVSceneSettings::SetShowGrid(false);
        Renderer->GetGridSettings().bVisible = false;
    }
    void TearDown() override
    {
        if (App)
        {
            if (Tools && Tools->HaveActiveTool())
                Tools->CancelOrCompleteActiveTool(true);
            App->Shutdown();
        }
        Folders.reset();
    }
    /** True once SetUp has brought the window up; derived SetUps add to it only then. */
    bool IsStarted() const { return !IsSkipped() && !HasFatalFailure(); }
    /** Asks for a window of Size and runs frames until the viewport has it, 20 s at most; returns the
        viewport's size then. */
    FIntPoint ResizeWindow(FIntPoint Size)
    {
        FGlfwApplicationPlatform* Platform = FGlfwApplicationPlatform::GetActive();
        Platform->ApplyWindowSettings(Size, EWindowMode::Windowed);
        const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Platform->GetViewportSize() != Size && std::chrono::steady_clock::now() < GiveUp)
        {
            App->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Platform->GetViewportSize();
    }
    /** The whole window after the next frames, kept as Screenshots/Name; CaptureSize receives its size. */
    std::vector<FColor> Capture(const char* Name) { return CaptureWindowPixels(*App, Name, CaptureSize); }

    FXvfbDisplay Display;
    uint64 Window = 0;
    std::unique_ptr<FWindowTestUserFolders> Folders;
    std::unique_ptr<FEngineApplication> App;
    URuntimeToolsFrameworkSubsystem* Tools = nullptr;
    UZVSceneSubsystem* Scene = nullptr;
    FOpenGLRenderer* Renderer = nullptr;
    FIntPoint CaptureSize = FIntPoint(0, 0);

private:
    std::string FolderName;
    int32 StartFrames;
};
