#pragma once

// IApplicationPlatform: the window side of the frame loop: messages (input, resizing, closing) are
// pumped at the start of each frame. FNullApplicationPlatform has no window.

#include "CoreMinimal.h"

class FViewport;

class IApplicationPlatform
{
public:
    virtual ~IApplicationPlatform() = default;
    /** Handles pending window messages; called once at the start of every frame. */
    virtual void PumpMessages() = 0;
    /** True when the user asked to close the application. */
    virtual bool IsCloseRequested() const = 0;
    /** The viewport to draw into, or null without a window. */
    virtual FViewport* GetViewport() const = 0;
    virtual FIntPoint GetViewportSize() const = 0;
    /** Ends a frame: shows what was drawn and presented in it. Called once after each frame's drawing. */
    virtual void FinishFrame() {}
};

class FNullApplicationPlatform : public IApplicationPlatform
{
public:
    void PumpMessages() override {}
    bool IsCloseRequested() const override { return false; }
    FViewport* GetViewport() const override { return nullptr; }
    FIntPoint GetViewportSize() const override { return FIntPoint(0, 0); }
};
