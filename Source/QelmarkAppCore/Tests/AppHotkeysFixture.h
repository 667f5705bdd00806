/*
 * Starts a complete application for each test in a temporary folder named after the process, and
 * shuts it down again afterwards. SetUp points the config and data variables at that folder before
 * the application is constructed, then keeps raw pointers to the platform and the subsystems
 * beside the unique_ptr that holds the application. Input follows one path: Press queues events on
 * the platform, the next TickFrame pumps them, and the window hooks see each event before the
 * input state takes it in. A shortcut's immediate effect can therefore be checked as soon as Press
 * returns.
 */
#pragma once

// The headless application with the application's own game instance, game mode and viewport client,
// an 800 × 600 viewport, synthetic key presses that reach the shortcuts the way the window's do, and
// a scripted file dialog that always cancels. Temporary config and data folders.

#include "ToolsFrameworkDemoGameModeBase.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"

#include "Application/ApplicationWindowHooks.h"
#include "Application/EngineApplication.h"
#include "InputCoreTypes.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "ZVPlatformSubsystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

/** A window-less platform with a viewport size whose frames apply the queued window events. */
class FKeyboardTestPlatform : public IApplicationPlatform
{
public:
    void PumpMessages() override
    {
        FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
        Hooks.GetInputState().BeginFrame();
        for (const FApplicationInputEvent& Event : Pending)
        {
            // The hooks' answer is an argument of ApplyEvent, so the hooks have seen the event by
            // the time the input state applies it.
            Hooks.GetInputState().ApplyEvent(Event, Hooks.PreprocessInput(Event));
        }
        // Left in the list, the same presses would be applied again on every later frame.
        Pending.clear();
    }
    bool IsCloseRequested() const override { return false; }
    FViewport* GetViewport() const override { return nullptr; }
    FIntPoint GetViewportSize() const override { return FIntPoint(800, 600); }

    std::vector<FApplicationInputEvent> Pending;
};

/** Every file dialog is cancelled; the open-file dialogs are counted. */
class FCancellingDialogs : public IZVPlatformAPI
{
public:
    bool OpenFileDialog(const FString&, const FString&, const FString&, const FString&, std::vector<FString>&, int32&,
                        uint32) override
    {
        ++OpenCalls;
        return false;
    }
    bool SaveFileDialog(const FString&, const FString&, const FString&, const FString&, FString&) override { return false; }
    bool SelectFolderDialog(const FString&, const FString&, FString&) override { return false; }

    int32 OpenCalls = 0;
};

class FAppHotkeysFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folders.
        // Tests within one process share the path, so it is emptied first and no test reads
        // settings saved by the one before.
        TempDir = std::filesystem::temp_directory_path() / ("qelmark_app_hotkeys_" + std::to_string(::getpid()));
        std::filesystem::remove_all(TempDir);
        std::filesystem::create_directories(TempDir);
        ::setenv("XDG_CONFIG_HOME", (TempDir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (TempDir / "data").c_str(), 1);

        FApplicationSettings Settings;
        Settings.GameInstanceClass = UZVGameInstance::StaticClass();
        Settings.GameModeClass = AToolsFrameworkDemoGameModeBase::StaticClass();
        Settings.GameViewportClientClass = UZVGameViewportClient::StaticClass();
        Settings.GarbageCollectionInterval = 0.0;
        auto PlatformOwned = std::make_unique<FKeyboardTestPlatform>();
        // Taken before the move below leaves PlatformOwned empty. The pointer does not own the
        // platform and must not be used once App is gone.
        Platform = PlatformOwned.get();
        App = std::make_unique<FEngineApplication>(Settings, nullptr, std::move(PlatformOwned));
        ASSERT_TRUE(App->Startup());
        Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
        Scene = UZVSceneSubsystem::GetInstance();
        ASSERT_TRUE(Tools && Scene);
        Dialogs = std::make_shared<FCancellingDialogs>();
        PushPlatformAPI(Dialogs);
        App->TickFrame();
    }

    void TearDown() override
    {
        if (App)
        {
            PopPlatformAPI();
            App->Shutdown();
            App.reset();
        }
        // With an error code remove_all does not throw on a file system error, so a folder that
        // cannot be deleted does not fail the test.
        std::error_code Ignored;
        std::filesystem::remove_all(TempDir, Ignored);
    }

    static FApplicationInputEvent KeyEvent(EApplicationInputEventType Type, const FKey& Key, EModifierKey::Type Modifiers)
    {
        FApplicationInputEvent Event;
        Event.Type = Type;
        Event.Key = Key.GetFName();
        Event.bFocused = true;
        Event.Modifiers.bControl = (Modifiers & EModifierKey::Control) != 0;
        Event.Modifiers.bShift = (Modifiers & EModifierKey::Shift) != 0;
        Event.Modifiers.bAlt = (Modifiers & EModifierKey::Alt) != 0;
        return Event;
    }

    /** Key-down and key-up of Key with Modifiers held, delivered in the next frame. */
    void Press(const FKey& Key, EModifierKey::Type Modifiers = EModifierKey::None)
    {
        // Both events are applied in one frame, so the key is already up again when the pump ends.
        // A shortcut has to react to the key-down event, not to a key found held later.
        Platform->Pending.push_back(KeyEvent(EApplicationInputEventType::KeyDown, Key, Modifiers));
        Platform->Pending.push_back(KeyEvent(EApplicationInputEventType::KeyUp, Key, Modifiers));
        App->TickFrame();
    }

    /** A 100 × 100 square at Location, added to the scene (undoably). */
    UDynamicMeshSO* AddSquare(const FVector& Location = FVector(0, 0, 0))
    {
        // The square lies in the YZ plane with corners at plus and minus 50, and its two triangles
        // share the diagonal from vertex 0 to vertex 2.
        UE::Geometry::FDynamicMesh3 Mesh;
        Mesh.AppendVertex(FVector(0, -50, -50));
        Mesh.AppendVertex(FVector(0, 50, -50));
        Mesh.AppendVertex(FVector(0, 50, 50));
        Mesh.AppendVertex(FVector(0, -50, 50));
        Mesh.AppendTriangle(0, 1, 2);
        Mesh.AppendTriangle(0, 2, 3);
        return Scene->CreateDynamicMeshSO(
            [&](UDynamicMeshSO* Object)
            {
                Object->InitializeFromMesh(App->GetWorld(), Mesh);
                // The location goes into the transform only, so the mesh's own vertices stay
                // between -50 and 50 wherever the square is put.
                Object->SetTransform(FTransform(Location));
            });
    }

    std::filesystem::path TempDir;
    FKeyboardTestPlatform* Platform = nullptr;
    std::unique_ptr<FEngineApplication> App;
    URuntimeToolsFrameworkSubsystem* Tools = nullptr;
    UZVSceneSubsystem* Scene = nullptr;
    std::shared_ptr<FCancellingDialogs> Dialogs;
};
