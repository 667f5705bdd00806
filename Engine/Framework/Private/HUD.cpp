/*
 * Drawing only broadcasts the current canvas size, so whatever appears comes from the handlers
 * bound to ReceiveDrawHUD.
 */
#include "GameFramework/HUD.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(AHUD, "Engine")
END_OBJECT_CLASS()

void AHUD::DrawHUD()
{
    ReceiveDrawHUD.Broadcast(CanvasSize.X, CanvasSize.Y);
}
