#pragma once

// The headless application with the tools framework and the scene wired as start-up wires them, a
// viewport of 800 × 600 pixels and synthetic window input (press, drag, release at pixels).

#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "RuntimeToolsFramework/ZVToolManager.h"
#include "RuntimeToolsFramework/ZVToolsContext.h"

#include "Application/ApplicationWindowHooks.h"
#include "Application/EngineApplication.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

class AToolsTestGameMode : public AGameModeBase
{
    OBJECT_BODY(AToolsTestGameMode, AGameModeBase)
    AToolsTestGameMode() { DefaultPawnClass = AToolsContextActor::StaticClass(); }
};

/** A window-less platform whose viewport has a size, and which starts each frame's input like a window. */
class FFixedViewportPlatform : public IApplicationPlatform
{
public:
    void PumpMessages() override
    {
        FApplicationInputState& State = FApplicationWindowHooks::Get().GetInputState();
        State.BeginFrame();
        for (const FApplicationInputEvent& Event : Pending)
        {
            State.ApplyEvent(Event, FApplicationWindowHooks::Get().PreprocessInput(Event));
        }
        Pending.clear();
    }
    bool IsCloseRequested() const override { return false; }
    FViewport* GetViewport() const override { return nullptr; }
    FIntPoint GetViewportSize() const override { return ViewportSize; }

    std::vector<FApplicationInputEvent> Pending;
    /** (0, 0) stands for a minimised window. */
    FIntPoint ViewportSize = FIntPoint(800, 600);
};

class FToolsFrameworkFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TempDir = std::filesystem::temp_directory_path() / ("qelmark_tools_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(TempDir);
        ::setenv("XDG_CONFIG_HOME", (TempDir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (TempDir / "data").c_str(), 1);
        GetMutableDefault<UZVSceneSettings>()->bShowSelectedObjectsGizmo = bGizmoEnabled;

        FApplicationSettings Settings;
        Settings.GameModeClass = AToolsTestGameMode::StaticClass();
        Settings.GarbageCollectionInterval = 0.0;
        auto PlatformOwned = std::make_unique<FFixedViewportPlatform>();
        Platform = PlatformOwned.get();
        App = std::make_unique<FEngineApplication>(Settings, nullptr, std::move(PlatformOwned));
        ASSERT_TRUE(App->Startup());

        Tools = App->GetGameInstance()->GetSubsystem<URuntimeToolsFrameworkSubsystem>();
        Scene = App->GetGameInstance()->GetSubsystem<UZVSceneSubsystem>();
        ASSERT_TRUE(Tools && Scene);
        URuntimeToolsFrameworkSubsystem::SetInstance(Tools);
        UZVSceneSubsystem::SetInstance(Scene);
        Tools->InitializeToolsContext(App->GetWorld());
        Scene->InitializeScene(App->GetWorld(), Tools->GetTransactionsAPI());
        Actor = Tools->ContextActor;
        ASSERT_NE(Actor, nullptr);
        // Camera 500 units behind the origin, looking along +X.
        Actor->SetCameraTransform(FTransform(FQuat::Identity, FVector(-500, 0, 0)));
        Actor->CameraOrbitDistance = 500.0;
        Move(Center);
    }

    void TearDown() override
    {
        App->Shutdown();
        App.reset();
        UZVSceneSubsystem::SetInstance(nullptr);
        URuntimeToolsFrameworkSubsystem::SetInstance(nullptr);
        std::error_code Ignored;
        std::filesystem::remove_all(TempDir, Ignored);
    }

    /** One application frame followed by the tools-framework tick, as the game mode runs them. */
    virtual void Frame()
    {
        App->TickFrame();
        Tools->Tick(1.0f / 60.0f);
    }

    void Queue(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
    {
        FApplicationInputEvent Event;
        Event.Type = Type;
        Event.Key = FName(Key);
        Event.CursorPosition = Pixel;
        Platform->Pending.push_back(Event);
    }
    void Move(FVector2D Pixel)
    {
        Queue(EApplicationInputEventType::MouseMove, "", Pixel);
        Frame();
    }
    void KeyDown(const char* Key) { Queue(EApplicationInputEventType::KeyDown, Key, Cursor()); }
    void KeyUp(const char* Key) { Queue(EApplicationInputEventType::KeyUp, Key, Cursor()); }
    void Press(const char* Button, FVector2D Pixel)
    {
        Queue(EApplicationInputEventType::MouseMove, "", Pixel);
        Queue(EApplicationInputEventType::MouseButtonDown, Button, Pixel);
        Frame();
    }
    void Release(const char* Button, FVector2D Pixel)
    {
        Queue(EApplicationInputEventType::MouseMove, "", Pixel);
        Queue(EApplicationInputEventType::MouseButtonUp, Button, Pixel);
        Frame();
    }
    void Click(FVector2D Pixel)
    {
        Press("LeftMouseButton", Pixel);
        Release("LeftMouseButton", Pixel);
        Frame();
    }
    /** Press at From, move in Steps frames to To, release there. */
    void Drag(const char* Button, FVector2D From, FVector2D To, int32 Steps = 4)
    {
        Press(Button, From);
        for (int32 Step = 1; Step <= Steps; ++Step)
        {
            Move(From + (To - From) * (double(Step) / Steps));
        }
        Release(Button, To);
        Frame();
    }
    static FVector2D Cursor() { return FApplicationWindowHooks::Get().GetInputState().GetCursorPosition(); }

    /** The scene's undo history and the number of steps it holds. */
    USceneHistoryManager* History() const { return Tools->GetSceneHistory(); }
    int32 NumTransactions() const { return static_cast<int32>(History()->GetTransactions().size()); }

    /** A copy of Object's mesh, in its local space. */
    static UE::Geometry::FDynamicMesh3 MeshOf(UDynamicMeshSO* Object)
    {
        UE::Geometry::FDynamicMesh3 Copy;
        Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Copy = Mesh; });
        return Copy;
    }

    /** A 100 × 100 square facing the camera, centred at Location. */
    UDynamicMeshSO* AddSquare(const FVector& Location)
    {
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
                Object->SetTransform(FTransform(Location));
            });
    }

    /** Two strokes; an undo asked for halfway through the second, while its button is held. The undo
        waits for the release, so the held stroke is recorded whole and is what it takes back; every
        later undo and redo lands on a state the history names. Snapshot pictures what the strokes
        edit; Same compares two pictures; HeldKey (Ctrl, say) is held through the second stroke. */
    template <typename SnapshotType, typename SameType>
    void ExpectUndoDuringAStrokeWaitsForItsRelease(FVector2D FirstFrom, FVector2D FirstTo, FVector2D SecondFrom,
                                                   FVector2D SecondTo, SnapshotType Snapshot, SameType Same,
                                                   const char* HeldKey = nullptr)
    {
        const auto Initial = Snapshot();
        // The first stroke drops any redo tail, so counts start from the current position.
        const int32 Steps = History()->GetCurrentIndex();
        Move(FirstFrom);
        Drag("LeftMouseButton", FirstFrom, FirstTo, 8);
        const auto First = Snapshot();
        ASSERT_EQ(NumTransactions(), Steps + 1);
        ASSERT_FALSE(Same(First, Initial)) << "the first stroke edits something";

        if (HeldKey)
            KeyDown(HeldKey);
        Move(SecondFrom);
        Press("LeftMouseButton", SecondFrom);
        constexpr int32 Moves = 8;
        for (int32 Step = 1; Step <= Moves; ++Step)
        {
            Move(SecondFrom + (SecondTo - SecondFrom) * (double(Step) / Moves));
            if (Step == Moves / 2)
            {
                History()->Undo();
                EXPECT_EQ(History()->GetCurrentIndex(), Steps + 1) << "nothing steps while the stroke is held";
            }
        }
        Release("LeftMouseButton", SecondTo);
        if (HeldKey)
            KeyUp(HeldKey);
        Frame();
        EXPECT_EQ(NumTransactions(), Steps + 2) << "the held stroke is recorded whole";
        EXPECT_EQ(History()->GetCurrentIndex(), Steps + 1) << "and the waiting undo took it back";
        EXPECT_TRUE(Same(Snapshot(), First));

        History()->Undo();
        EXPECT_TRUE(Same(Snapshot(), Initial)) << "undoing everything leaves nothing of either stroke";
        History()->Redo();
        EXPECT_TRUE(Same(Snapshot(), First));
        History()->Redo();
        EXPECT_FALSE(Same(Snapshot(), First)) << "redo brings the held stroke back";
        History()->Undo();
        EXPECT_TRUE(Same(Snapshot(), First));
    }

    // With the camera at (-500, 0, 0) and a 90 degree view, y = 200 on the plane x = 0 is at pixel 560.
    const FVector2D Center = FVector2D(400, 300);
    const FVector2D RightOfCenter = FVector2D(560, 300);
    const FVector2D Empty = FVector2D(100, 100);

    bool bGizmoEnabled = false;
    std::filesystem::path TempDir;
    FFixedViewportPlatform* Platform = nullptr;
    std::unique_ptr<FEngineApplication> App;
    URuntimeToolsFrameworkSubsystem* Tools = nullptr;
    UZVSceneSubsystem* Scene = nullptr;
    AToolsContextActor* Actor = nullptr;
};
