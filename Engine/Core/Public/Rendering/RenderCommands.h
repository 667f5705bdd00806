#pragma once

// Render commands. There is no render thread: commands wait in a queue, in order, until the
// application runs them on the main thread before it draws, or until FlushRenderingCommands
// runs them at once. While they run, IsInRenderingThread is true.
//
//     ENQUEUE_RENDER_COMMAND(FDenseMeshSceneProxy_Upload)([Proxy](FRHICommandListImmediate& RHICmdList) { ... });

#include "Templates/Function.h"

/** The command list handed to render commands; the renderer works immediately, so it records nothing. */
class FRHICommandListImmediate
{
};

/** Queues a command; safe from any thread. */
void EnqueueRenderCommand(const char* DebugName, TUniqueFunction<void(FRHICommandListImmediate&)> Command);
/** Runs every queued command (and those they queue) in order, on the calling thread. */
void FlushRenderingCommands();
/** Same as FlushRenderingCommands; the application calls it before drawing a frame. */
int32 ExecuteRenderCommands();
/** True while render commands run (there is no other render thread). */
bool IsInRenderingThread();
bool IsInActualRenderingThread();

namespace RenderCommandDetail
{
struct FEnqueuer
{
    const char* Name;
    template <typename F>
    void operator()(F&& Command) const
    {
        EnqueueRenderCommand(Name, TUniqueFunction<void(FRHICommandListImmediate&)>(std::forward<F>(Command)));
    }
};
}

#define ENQUEUE_RENDER_COMMAND(Name) ::RenderCommandDetail::FEnqueuer{#Name}
