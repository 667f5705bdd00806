#pragma once

// FXTestClient: a test's own connection to the X server, acting as the user from outside the
// application: it reads what a window shows and clicks into it with the XTEST extension. The X
// libraries are loaded at run time, so no X header meets the engine's names; Open fails (and the test
// skips) where they are missing.

#include "CoreMinimal.h"

#include <memory>

class FXTestClient
{
public:
    FXTestClient();
    ~FXTestClient();
    FXTestClient(const FXTestClient&) = delete;
    FXTestClient& operator=(const FXTestClient&) = delete;

    /** Connects to $DISPLAY; false without libX11, libXtst or a server. */
    bool Open();
    /** The colour the server shows at Pixel of Window (window coordinates). */
    FColor ReadPixel(uint64 Window, FIntPoint Pixel);
    /** Moves the pointer to Pixel of Window and clicks the left button. */
    void Click(uint64 Window, FIntPoint Pixel);
    /** Presses and releases the Escape key. */
    void PressEscape();

private:
    struct FImpl;
    std::unique_ptr<FImpl> Impl;
};
