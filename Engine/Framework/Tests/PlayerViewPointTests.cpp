// The player looks from where its pawn is, starting at the game mode's player start.

#include "Engine/World.h"
#include "GameFramework/DefaultPawn.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"

#include <gtest/gtest.h>

namespace
{
TEST(PlayerViewPoint, FollowsThePawnFromThePlayerStart)
{
    TObjectPtr<UWorld> World = UWorld::CreateWorld("ViewPointWorld");
    AGameModeBase* Mode = World->SpawnActor<AGameModeBase>();
    // Location, pitch and yaw all differ from zero, so the checks below fail if the start is
    // ignored.
    Mode->PlayerStart = FTransform(FRotator(-30, 10, 0), FVector(-1000, 0, 600));
    APlayerController* Controller = Mode->SpawnPlayerController();
    Mode->RestartPlayer(Controller);
    ASSERT_NE(Controller->GetPawn(), nullptr);

    FVector Location;
    FRotator Rotation;
    Controller->GetActorEyesViewPoint(Location, Rotation);
    EXPECT_NEAR(Location.X, -1000, 1e-6);
    EXPECT_NEAR(Location.Z, 600, 1e-6);
    EXPECT_NEAR(Rotation.Pitch, -30, 1e-6);
    EXPECT_NEAR(Rotation.Yaw, 10, 1e-6);

    // Moves only the pawn and leaves the controller alone, so the new Y of 6 shows that the view
    // is read from the pawn on each call and not kept from the spawn.
    Controller->GetPawn()->SetActorLocation(FVector(5, 6, 7));
    Controller->GetActorEyesViewPoint(Location, Rotation);
    EXPECT_NEAR(Location.Y, 6, 1e-6);

    // Without a pawn, the view point falls back to the controller's own location.
    Controller->UnPossess();
    Controller->GetActorEyesViewPoint(Location, Rotation);
    EXPECT_NEAR(Location.Z, Controller->GetActorLocation().Z, 1e-6);
    World->DestroyAllActors();
    World->MarkAsGarbage();
}
} // namespace
