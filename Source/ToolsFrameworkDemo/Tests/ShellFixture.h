/*
 * Gives each test its own headless application run. SetUp points the XDG folders into an emptied
 * temporary directory, the test then calls Start when it is ready, and TearDown shuts the
 * application down before deleting that directory. GameMode is a plain pointer that is set only by
 * a successful Start.
 */
#pragma once

// The headless application started with the application's own game instance, game mode and viewport
// client, in temporary config and data folders.

#include "ToolsFrameworkDemoGameModeBase.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"

#include "Application/EngineApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

class FShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run side by side apart; tests in one process
        // share the path, so it is emptied first.
        TempDir = std::filesystem::temp_directory_path() / ("qelmark_shell_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(TempDir);
        std::filesystem::create_directories(TempDir);
        ::setenv("XDG_CONFIG_HOME", (TempDir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (TempDir / "data").c_str(), 1);
    }
    void TearDown() override
    {
        // App is null when the test never called Start.
        if (App)
        {
            App->Shutdown();
            App.reset();
        }
        // With the error_code overload a failed removal cannot throw out of TearDown.
        std::error_code Ignored;
        std::filesystem::remove_all(TempDir, Ignored);
    }

    /** Starts the application with GameModeClass (the application's game mode by default). */
    void Start(UClass* GameModeClass = AToolsFrameworkDemoGameModeBase::StaticClass())
    {
        FApplicationSettings Settings;
        Settings.GameInstanceClass = UZVGameInstance::StaticClass();
        Settings.GameModeClass = GameModeClass;
        Settings.GameViewportClientClass = UZVGameViewportClient::StaticClass();
        Settings.GarbageCollectionInterval = 0.0;
        App = std::make_unique<FEngineApplication>(Settings);
        // A failed ASSERT returns from Start only, so the calling test continues unless it checks
        // for fatal failures.
        ASSERT_TRUE(App->Startup());
        GameMode = Cast<AToolsFrameworkDemoGameModeBase>(App->GetGameMode());
        ASSERT_NE(GameMode, nullptr);
    }

    std::filesystem::path TempDir;
    std::unique_ptr<FEngineApplication> App;
    AToolsFrameworkDemoGameModeBase* GameMode = nullptr;
};
