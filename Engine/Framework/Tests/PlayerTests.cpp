/*
 * Follows two paths from a gameplay call to its visible effect. The first test takes a pawn from
 * spawning through possession, input bindings, control rotation and movement over one world tick.
 * The second changes the video settings, applies them through a replaceable window callback and
 * reads them back through a second settings object. That second test works on process-wide state,
 * namely the environment, GConfig and the callback, so its steps depend on their order.
 */
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "GameFramework/DefaultPawn.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameUserSettings.h"
#include "GameFramework/PlayerController.h"
#include "Misc/ConfigFile.h"
#include "UObject/Reflection.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
class ATestPawn : public ADefaultPawn
{
    OBJECT_BODY(ATestPawn, ADefaultPawn)

    void SetupPlayerInputComponent(UInputComponent* Input) override
    {
        // Only the release is bound, so the test can show that a press of the same action runs
        // nothing.
        Input->BindAction("ActiveToolAccept", IE_Released, this, &ATestPawn::OnAccept);
        Input->BindAxis("MouseMovementX", this, &ATestPawn::OnMouseX);
    }
    void OnAccept() { ++Accepts; }
    void OnMouseX(float Value) { AddControllerYawInput(Value); }
    int32 Accepts = 0;
};

TEST(Players, GameModeSpawnsAPossessedPawnWhoseInputBindingsRun)
{
    TObjectPtr<UWorld> World = UWorld::CreateWorld("PlayerTestWorld");
    AGameModeBase* Mode = World->SpawnActor<AGameModeBase>();
    // Has to be set before RestartPlayer gives the controller its pawn; the typed GetPawn below
    // relies on it.
    Mode->DefaultPawnClass = ATestPawn::StaticClass();
    APlayerController* Controller = Mode->SpawnPlayerController();
    Mode->RestartPlayer(Controller);
    Mode->StartPlay();

    ASSERT_EQ(World->GetFirstPlayerController(), Controller);
    ATestPawn* Pawn = Controller->GetPawn<ATestPawn>();
    ASSERT_NE(Pawn, nullptr);
    EXPECT_EQ(Pawn->GetController(), Controller);
    EXPECT_TRUE(Pawn->HasActorBegunPlay());
    ASSERT_NE(Controller->PlayerCameraManager, nullptr);
    Controller->PlayerCameraManager->SetFOV(45.0f);
    EXPECT_FLOAT_EQ(Controller->PlayerCameraManager->GetFOVAngle(), 45.0f);

    UInputComponent* Input = Pawn->GetInputComponent();
    EXPECT_EQ(Input->ProcessAction("ActiveToolAccept", IE_Pressed), 0);
    // The lower-case name still finds the binding, and the result is 1 for the one handler that
    // ran.
    EXPECT_EQ(Input->ProcessAction("activetoolaccept", IE_Released), 1);
    EXPECT_EQ(Pawn->Accepts, 1);
    Input->ProcessAxis("MouseMovementX", 30.0f);
    EXPECT_DOUBLE_EQ(Controller->GetControlRotation().Yaw, 30.0);

    Pawn->MoveUp_World(1.0f);
    World->Tick(LEVELTICK_All, 0.5f);
    EXPECT_NEAR(Pawn->GetActorLocation().Z, 600.0, 1e-6);  // full input for half a second at 1200/s

    World->DestroyAllActors();
    World->MarkAsGarbage();
}

TEST(GameUserSettings, ApplyingHandsTheModeToTheWindowAndSavesTheConfirmedMode)
{
    // mkdtemp overwrites the X characters in place, so this must be a writable array.
    char Template[] = "/tmp/qelmark-settings-XXXXXX";
    const std::string Root = mkdtemp(Template);
    setenv("XDG_CONFIG_HOME", Root.c_str(), 1);

    FIntPoint Applied(0, 0);
    UGameUserSettings::ApplyWindowSettings = [&](FIntPoint Resolution, EWindowMode::Type) { Applied = Resolution; };
    UGameUserSettings* Settings = NewObject<UGameUserSettings>();
    EXPECT_EQ(Settings->GetFullscreenMode(), EWindowMode::Windowed);
    Settings->SetFullscreenMode(EWindowMode::Fullscreen);
    Settings->SetScreenResolution(FIntPoint(1920, 1080));
    Settings->ConfirmVideoMode();
    Settings->ApplySettings(true);
    EXPECT_EQ(Applied, FIntPoint(1920, 1080));
    // The lambda holds a reference to the local Applied, so the static callback must be cleared
    // before this test returns.
    UGameUserSettings::ApplyWindowSettings = nullptr;
    GConfig->Flush(true);

    // A new object starts without the first one's members, so Fullscreen here, rather than the
    // Windowed seen earlier, has to come from the saved config.
    UGameUserSettings* Reloaded = NewObject<UGameUserSettings>();
    EXPECT_EQ(Reloaded->GetFullscreenMode(), EWindowMode::Fullscreen);
    EXPECT_EQ(Reloaded->GetLastConfirmedScreenResolution(), FIntPoint(1920, 1080));
    GConfig->Flush(true);
    std::filesystem::remove_all(Root);
}
}

BEGIN_OBJECT_CLASS(ATestPawn, "EngineFrameworkTests")
END_OBJECT_CLASS()
