#pragma once

// IRenderer: what the frame loop needs of a renderer. It draws after the frame's render commands
// have run. FNullRenderer draws nothing (headless runs and tests).

#include "CoreMinimal.h"

class UGameViewportClient;
class UWorld;

class IRenderer
{
public:
    virtual ~IRenderer() = default;
    /** Gives the world its scene (or none); false when the renderer cannot start. */
    virtual bool Initialize(UWorld* World) = 0;
    /** Draws one frame of the viewport's world. */
    virtual void DrawFrame(UGameViewportClient* ViewportClient) = 0;
    virtual void Shutdown(UWorld* World) = 0;
};

class FNullRenderer : public IRenderer
{
public:
    bool Initialize(UWorld* World) override;
    void DrawFrame(UGameViewportClient* ViewportClient) override;
    void Shutdown(UWorld* World) override;

    int64 GetFramesDrawn() const { return FramesDrawn; }

private:
    int64 FramesDrawn = 0;
};
