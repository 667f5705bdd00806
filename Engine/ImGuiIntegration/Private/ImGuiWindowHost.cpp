/*
 * Connects the window's input and overlay hooks to the game world's interface and gives each ImGui
 * context its own OpenGL back end. An overlay call finds the world's context, readies the atlas
 * and then the back end, runs the interface frame, resolves texture tokens and draws.
 * FontGeneration counts atlas builds, and each entry of Backends remembers the count it last
 * uploaded, which is how an outdated font texture is noticed.
 */
#include "ImGuiWindowHost.h"

#include "Application/ApplicationWindowHooks.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "ImGuiModule.h"
#include "ImGuiTextureRegistry.h"
#include "ImGuiWorldContext.h"
#include "Misc/App.h"

#include "backends/imgui_impl_opengl3.h"

namespace
{
const char* const GlslVersion = "#version 330 core";
} // namespace

FImGuiWindowHost::FImGuiWindowHost(FImGuiModule& InModule) : Module(InModule)
{
    FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
    Hooks.AddInputPreprocessor(this);
    OverlayCallbackId = Hooks.AddOverlayDrawCallback([this](FIntPoint ViewportSize) { DrawOverlay(ViewportSize); });
    // Only counts the build. The upload waits for PrepareBackend, which runs while drawing and
    // makes the right context current.
    FontAtlasBuiltHandle = Module.GetContextManager().OnFontAtlasBuilt.AddLambda([this] { ++FontGeneration; });
}

// The hooks and the delegate hold this object's address, so they are removed before anything else
// is torn down.
FImGuiWindowHost::~FImGuiWindowHost()
{
    FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
    Hooks.RemoveInputPreprocessor(this);
    Hooks.RemoveOverlayDrawCallback(OverlayCallbackId);
    Module.GetContextManager().OnFontAtlasBuilt.Remove(FontAtlasBuiltHandle);
    for (const FBackendContext& Backend : Backends)
    {
        // A context that is gone must not be made current: the pointer stored here would lead to
        // freed memory.
        if (!Module.GetContextManager().HasContext(Backend.Context))
        {
            continue;
        }
        FImGuiScopedContext Scope(Backend.Context);
        ImGui_ImplOpenGL3_Shutdown();
    }
}

UWorld* FImGuiWindowHost::GetGameWorld()
{
    return (GEngine && GEngine->GameViewport) ? GEngine->GameViewport->GetWorld() : nullptr;
}

bool FImGuiWindowHost::HandleInputEvent(const FApplicationInputEvent& Event)
{
    UWorld* World = GetGameWorld();
    return World && Module.HandleInputEvent(World, Event);
}

void FImGuiWindowHost::PrepareBackend(ImGuiContext* Context)
{
    // A context that went with its world took its back-end data along; forget it.
    std::erase_if(Backends, [this](const FBackendContext& Candidate) {
        return !Module.GetContextManager().HasContext(Candidate.Context);
    });
    FImGuiScopedContext Scope(Context);
    FBackendContext* Backend = nullptr;
    for (FBackendContext& Candidate : Backends)
    {
        if (Candidate.Context == Context)
        {
            Backend = &Candidate;
        }
    }
    // A new context may reuse a gone one's address; only its own back-end data counts.
    if (Backend && !ImGui::GetIO().BackendRendererUserData)
    {
        // Backend points into the vector, so it is cleared along with the entry, and the context
        // then gets a back end like a new one.
        std::erase_if(Backends, [Context](const FBackendContext& Candidate) { return Candidate.Context == Context; });
        Backend = nullptr;
    }
    if (!Backend)
    {
        ImGui_ImplOpenGL3_Init(GlslVersion);
        // Stores the present count because the first back-end NewFrame creates the font texture
        // itself; a second upload would be wasted.
        Backends.push_back(FBackendContext{Context, FontGeneration});
        Backend = &Backends.back();
    }
    // For example, a rebuild raises the count from 2 to 3 while this entry still holds 2, so the
    // texture is made again. Several rebuilds between two frames cost one upload.
    if (Backend->FontGeneration != FontGeneration)
    {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        Backend->FontGeneration = FontGeneration;
    }
    ImGui_ImplOpenGL3_NewFrame();
}

void FImGuiWindowHost::DrawOverlay(FIntPoint ViewportSize)
{
    UWorld* World = GetGameWorld();
    FImGuiContextManager& Manager = Module.GetContextManager();
    FImGuiWorldContext* WorldContext = Manager.GetWorldContext(World);
    // Without a game world there is no context. A begun frame means this call arrived while that
    // frame was still running, and frames of one context cannot nest.
    if (!WorldContext || WorldContext->IsFrameBegun())
    {
        return;
    }
    // The atlas goes first: a rebuild raises FontGeneration, and PrepareBackend must see the new
    // count to upload the fonts before this frame is drawn.
    Manager.PrepareFontAtlas();
    PrepareBackend(WorldContext->GetContext());
    const FVector2D DisplaySize(ViewportSize.X, ViewportSize.Y);
    ImDrawData* DrawData = Manager.DrawWorldFrame(World, DisplaySize, static_cast<float>(FApp::GetDeltaTime()));
    if (!DrawData)
    {
        return;
    }
    // The back end binds each id as an OpenGL name, so the tokens must be gone before it draws.
    Module.GetTextureRegistry().ResolveDrawData(*DrawData);
    FImGuiScopedContext Scope(WorldContext->GetContext());
    ImGui_ImplOpenGL3_RenderDrawData(DrawData);
}
