/*
 * Runs a whole FEngineApplication with small module, subsystem, game and viewport classes that
 * append a line to one shared list when the engine calls them. The tests compare that list with
 * the expected order for startup, two frames and shutdown, clearing it between phases. A global
 * flag, switched on by the fixture, decides whether steps are recorded and whether the two
 * subsystems are created. Some steps are queued by the game mode's tick, so the list also shows
 * when deferred work runs.
 */
#include "Application/EngineApplication.h"

#include "Async/Async.h"
#include "Containers/Ticker.h"
#include "GameFramework/DefaultPawn.h"
#include "GameFramework/PlayerController.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "Rendering/RenderCommands.h"
#include "Subsystems/EngineSubsystem.h"
#include "Tickable.h"
#include "UObject/Reflection.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// Every step of the engine that the classes below see, in order.
std::vector<FString>& Steps()
{
    // Built on first use, so a step can be recorded however early the engine calls in.
    static std::vector<FString> List;
    return List;
}
// Off outside the fixture's tests. While it is false, Record does nothing and both subsystems
// below decline to be created.
bool GRecording = false;
void Record(const FString& Step)
{
    if (GRecording)
    {
        Steps().push_back(Step);
    }
}

class FOrderModule : public IModuleInterface
{
public:
    void StartupModule() override { Record("module start"); }
    void ShutdownModule() override { Record("module stop"); }
};
// The name registered here is the one OrderSettings lists in StartupModules; the two must match
// for the module steps to appear.
IMPLEMENT_MODULE(FOrderModule, OrderTestModule);

class UOrderEngineSubsystem : public UEngineSubsystem
{
    OBJECT_BODY(UOrderEngineSubsystem, UEngineSubsystem)
    bool ShouldCreateSubsystem(UObject*) const override { return GRecording; }
    void Initialize(FSubsystemCollectionBase&) override
    {
        // Reads GEngine at this very moment, so the expected "engine set=1" proves that the global
        // is assigned before engine subsystems initialize.
        Record(FString("engine subsystem init, engine set=") + (GEngine ? "1" : "0"));
        // The handles are kept because the core delegates outlive this subsystem. Without the
        // removal in Deinitialize, a second application in the same process would record these
        // steps twice.
        EndFrameHandle = FCoreDelegates::OnEndFrame.AddLambda([] { Record("end of frame"); });
        PreExitHandle = FCoreDelegates::OnEnginePreExit.AddLambda([] { Record("about to exit"); });
    }
    void Deinitialize() override
    {
        FCoreDelegates::OnEndFrame.Remove(EndFrameHandle);
        FCoreDelegates::OnEnginePreExit.Remove(PreExitHandle);
        Record("engine subsystem deinit");
    }
    FDelegateHandle EndFrameHandle;
    FDelegateHandle PreExitHandle;
};

class UOrderGameSubsystem : public UGameInstanceSubsystem
{
    OBJECT_BODY(UOrderGameSubsystem, UGameInstanceSubsystem)
    bool ShouldCreateSubsystem(UObject*) const override { return GRecording; }
    void Initialize(FSubsystemCollectionBase&) override { Record("game subsystem init"); }
    void Deinitialize() override { Record("game subsystem deinit"); }
};

class UOrderGameInstance : public UGameInstance
{
    OBJECT_BODY(UOrderGameInstance, UGameInstance)
    void Init() override
    {
        // The two records bracket the base Init; "game subsystem init" is expected between them,
        // so game subsystems are created inside that call.
        Record("game instance init begins");
        UGameInstance::Init();
        Record(FString("game instance init ends, engine subsystem=") +
               (GEngine->GetEngineSubsystem<UOrderEngineSubsystem>() ? "1" : "0"));
    }
    void Shutdown() override
    {
        // Recorded ahead of the base call, which is why the expected list has the game subsystem's
        // deinit after it.
        Record("game instance shutdown");
        UGameInstance::Shutdown();
    }
};

class AOrderPawn : public ADefaultPawn
{
    OBJECT_BODY(AOrderPawn, ADefaultPawn)
    void BeginPlay() override
    {
        ADefaultPawn::BeginPlay();
        Record("pawn begin play");
    }
};

class AOrderGameMode : public AGameModeBase
{
    OBJECT_BODY(AOrderGameMode, AGameModeBase)
    AOrderGameMode()
    {
        // Asks for Tick calls, on which the frame test depends: the queued work and the render
        // command both start there.
        PrimaryActorTick.bCanEverTick = true;
        DefaultPawnClass = AOrderPawn::StaticClass();
    }
    void StartPlay() override
    {
        AGameModeBase::StartPlay();
        Record(FString("game mode start play, world=") + (GetWorld() && GetGameInstance() ? "1" : "0"));
        // Run as a console command during startup; the test then reads 30 back through GetMaxFPS.
        GetWorld()->Exec("t.MaxFPS 30");
    }
    void Tick(float) override
    {
        Record("game mode tick");
        // Queued in the middle of a frame, this runs only when the game thread next works off its
        // queue: at the start of the following frame or, after the last frame, during shutdown.
        AsyncTask(ENamedThreads::GameThread, [] { Record("queued work"); });
        ENQUEUE_RENDER_COMMAND(TestUpload)([](FRHICommandListImmediate&) { Record("render command"); });
    }
    void EndPlay(EEndPlayReason::Type Reason) override
    {
        Record(FString::Printf("game mode end play %d", int(Reason)));
        AGameModeBase::EndPlay(Reason);
    }
};

class UOrderViewportClient : public UGameViewportClient
{
    OBJECT_BODY(UOrderViewportClient, UGameViewportClient)
    void Draw(FViewport* Viewport, FCanvas* Canvas) override
    {
        UGameViewportClient::Draw(Viewport, Canvas);
        Record("draw");
    }
};

// Constructing one is enough to have it ticked, so the test only declares a local object.
class FOrderTickable : public FTickableGameObject
{
public:
    void Tick(float) override { Record("tickable"); }
};

class EngineApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // string literal.
        char Template[] = "/tmp/qelmark-app-XXXXXX";
        Root = mkdtemp(Template);
        // Pointing the XDG folders at a fresh directory keeps the user's own saved settings from
        // influencing the run.
        setenv("XDG_CONFIG_HOME", Root.c_str(), 1);
        setenv("XDG_DATA_HOME", Root.c_str(), 1);
        Steps().clear();
        GRecording = true;
    }
    void TearDown() override { GRecording = false; }

    static FApplicationSettings OrderSettings()
    {
        FApplicationSettings Settings;
        Settings.StartupModules = {"OrderTestModule"};
        Settings.GameInstanceClass = UOrderGameInstance::StaticClass();
        Settings.GameModeClass = AOrderGameMode::StaticClass();
        Settings.GameViewportClientClass = UOrderViewportClient::StaticClass();
        return Settings;
    }
    std::string Root;
};

TEST_F(EngineApplicationTest, StartsFramesAndShutsDownInTheEngineOrder)
{
    FEngineApplication Application(OrderSettings());
    ASSERT_TRUE(Application.Startup());
    EXPECT_EQ(Steps(), (std::vector<FString>{
                           "module start",
                           "engine subsystem init, engine set=1",
                           "game instance init begins",
                           "game subsystem init",
                           "game instance init ends, engine subsystem=1",
                           "pawn begin play",
                           "game mode start play, world=1",
                       }));
    EXPECT_FLOAT_EQ(Application.GetMaxFPS(), 30.0f);
    ASSERT_NE(Application.GetPlayerController(), nullptr);
    EXPECT_NE(Application.GetPlayerController()->GetPawn<AOrderPawn>(), nullptr);

    Steps().clear();
    FOrderTickable Tickable;
    // An interval of 0 fires on every frame, and returning true keeps the ticker registered for
    // the second one.
    FTSTicker::FDelegateHandle Ticker = FTSTicker::GetCoreTicker().AddTicker("Order", 0.0f, [](float) {
        Record("ticker");
        return true;
    });
    Application.RunFrames(2);
    FTSTicker::GetCoreTicker().RemoveTicker(Ticker);
    // Work queued for the game thread runs at the start of the next frame; render commands run before
    // drawing in the frame that queued them.
    const std::vector<FString> Frame1 = {"ticker", "game mode tick", "tickable", "render command", "draw", "end of frame"};
    // Starts with the task queued by frame 1's game mode tick. Frame 1 has no such entry because
    // nothing recorded was queued before it.
    const std::vector<FString> Frame2 = {"queued work", "ticker",       "game mode tick", "tickable",
                                         "render command", "draw",     "end of frame"};
    std::vector<FString> Expected = Frame1;
    Expected.insert(Expected.end(), Frame2.begin(), Frame2.end());
    EXPECT_EQ(Steps(), Expected);
    // static_cast checks nothing, so this line relies on the application running with
    // FNullRenderer, whose counter shows one draw per frame.
    EXPECT_EQ(static_cast<FNullRenderer&>(Application.GetRenderer()).GetFramesDrawn(), 2);

    Steps().clear();
    // A weak pointer does not keep the world alive, so it can show after Shutdown that the world
    // is gone.
    TWeakObjectPtr<UWorld> WeakWorld(Application.GetWorld());
    Application.Shutdown();
    // The "queued work" here comes from frame 2's tick: shutdown still runs it instead of dropping
    // it. The module stops last, after the subsystems are gone.
    EXPECT_EQ(Steps(), (std::vector<FString>{
                           "about to exit",
                           "game mode end play 4",
                           "game instance shutdown",
                           "game subsystem deinit",
                           "queued work",
                           "engine subsystem deinit",
                           "module stop",
                       }));
    EXPECT_EQ(GEngine, nullptr);
    EXPECT_FALSE(WeakWorld.IsValid());
}

TEST_F(EngineApplicationTest, ASecondApplicationCanStartAfterTheFirstEnded)
{
    {
        // No explicit Shutdown is called: leaving this scope must end the engine, or Second would
        // be refused just as Concurrent is.
        FEngineApplication First(OrderSettings());
        ASSERT_TRUE(First.Startup());
        FEngineApplication Concurrent(OrderSettings());
        EXPECT_FALSE(Concurrent.Startup());  // one engine per process at a time
    }
    // Drops the steps of the first run, including those of its shutdown, so that front() below
    // belongs to Second.
    Steps().clear();
    FEngineApplication Second(OrderSettings());
    ASSERT_TRUE(Second.Startup());
    EXPECT_EQ(Steps().front(), "module start");
    EXPECT_EQ(Second.GetWorld()->GetName(), "Untitled");
}
}

// Each class above that has an OBJECT_BODY needs its block here, outside the anonymous namespace.
BEGIN_OBJECT_CLASS(UOrderEngineSubsystem, "EngineApplicationTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UOrderGameSubsystem, "EngineApplicationTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UOrderGameInstance, "EngineApplicationTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(AOrderPawn, "EngineApplicationTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(AOrderGameMode, "EngineApplicationTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UOrderViewportClient, "EngineApplicationTests")
END_OBJECT_CLASS()
