/*
 * A renderer that draws nothing: initialising always succeeds, and each frame is merely counted.
 */
#include "Application/Renderer.h"

bool FNullRenderer::Initialize(UWorld* World)
{
    (void)World;
    return true;
}

void FNullRenderer::DrawFrame(UGameViewportClient* ViewportClient)
{
    (void)ViewportClient;
    ++FramesDrawn;
}

void FNullRenderer::Shutdown(UWorld* World)
{
    (void)World;
}
