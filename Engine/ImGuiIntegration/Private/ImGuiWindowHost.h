#pragma once

// FImGuiWindowHost: the kit's place in the window. It forwards window input to the game world's context
// (an input pre-processor) and, after the scene of each drawn frame, runs that world's interface frame
// and draws it with the OpenGL back end (an overlay draw callback, GL context current).

#include "Application/ApplicationInput.h"
#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

#include <vector>

class FImGuiModule;
class UWorld;
struct ImGuiContext;

class FImGuiWindowHost : public IApplicationInputPreprocessor
{
public:
    explicit FImGuiWindowHost(FImGuiModule& InModule);
    ~FImGuiWindowHost() override;
    FImGuiWindowHost(const FImGuiWindowHost&) = delete;
    FImGuiWindowHost& operator=(const FImGuiWindowHost&) = delete;

    bool HandleInputEvent(const FApplicationInputEvent& Event) override;

private:
    struct FBackendContext
    {
        ImGuiContext* Context = nullptr;
        uint64 FontGeneration = 0;
    };

    void DrawOverlay(FIntPoint ViewportSize);
    /** Readies the OpenGL back end of Context for a frame (initialised once, fonts uploaded again after a rebuild). */
    void PrepareBackend(ImGuiContext* Context);
    static UWorld* GetGameWorld();

    FImGuiModule& Module;
    std::vector<FBackendContext> Backends;
    FDelegateHandle FontAtlasBuiltHandle;
    uint64 FontGeneration = 1;
    int32 OverlayCallbackId = 0;
};
