#pragma once

// AHUD: an actor that draws on a canvas once per frame. The interface sets Canvas for the pass and
// calls DrawHUD; the base raises ReceiveDrawHUD with the canvas size.

#include "Delegates/Delegate.h"
#include "Engine/Canvas.h"
#include "GameFramework/Actor.h"

class AHUD : public AActor
{
    OBJECT_BODY(AHUD, AActor)

    /** One frame's drawing; Canvas is set for the call. */
    virtual void DrawHUD();

    /** Raised by the base DrawHUD with the canvas size in pixels. */
    TMulticastDelegate<void(int32 SizeX, int32 SizeY)> ReceiveDrawHUD;

    /** The canvas of the current pass (not owned), null outside it. */
    FCanvas* Canvas = nullptr;
    /** The canvas size in pixels during the pass. */
    FIntPoint CanvasSize = FIntPoint(0, 0);
};
