#pragma once

// FImGuiModule: the ImGui integration kit, engine module "ImGui". It hosts one ImGui context per world
// over a shared font atlas, runs each world's draw callbacks inside a begun frame once per drawn frame,
// forwards the window's input to the game world's context while input handling is on (and consumes the
// presses that the interface wants), and hands out texture handles registered by name.
//
// In a window the kit draws after the scene through the window's overlay hook with the OpenGL back
// end; headless runs drive frames through DrawWorldFrame.

#include "CoreMinimal.h"
#include "ImGuiContextManager.h"
#include "ImGuiDelegates.h"
#include "ImGuiModuleProperties.h"
#include "ImGuiTextureHandle.h"
#include "Modules/ModuleInterface.h"

#include <functional>
#include <memory>

struct FApplicationInputEvent;
class FImGuiTextureRegistry;
class FImGuiWindowHost;
class UObject;
class UWorld;

/** The OpenGL texture name of an engine texture (0 when it has none); called while drawing, with the GL
    context current. */
using FImGuiEngineTextureResolver = std::function<uint32(const UObject* Texture)>;

class FImGuiModule : public IModuleInterface
{
public:
    FImGuiModule();
    ~FImGuiModule() override;

    /** Loads the module "ImGui" when needed and returns it. */
    static FImGuiModule& Get();
    /** True while the module is loaded. */
    static bool IsAvailable();

    void StartupModule() override;
    void ShutdownModule() override;

    FImGuiModuleProperties& GetProperties() { return Properties; }
    FImGuiContextManager& GetContextManager() { return *ContextManager; }

    /** Adds a callback to World's draw event (FImGuiDelegates::OnWorldDraw). */
    FImGuiDelegateHandle AddWorldDrawCallback(UWorld* World, const FImGuiDrawDelegate& Callback);
    /** Removes it; safe inside a draw callback and for handles already removed or of dead worlds. */
    void RemoveWorldDrawCallback(const FImGuiDelegateHandle& Handle);

    /** Registers an engine texture under Name, replacing whatever Name held (existing handles of Name
        then show Texture). The handle stays valid while Texture lives and Name is not released. An
        empty name or a null texture gives an invalid handle and registers nothing. */
    FImGuiTextureHandle RegisterTexture(FName Name, UObject* Texture);
    /** Registers an OpenGL texture name under Name (same rules; 0 registers nothing). */
    FImGuiTextureHandle RegisterTexture(FName Name, uint32 OpenGLTexture);
    /** The handle of Name, or an invalid handle. */
    FImGuiTextureHandle FindTextureHandle(FName Name) const;
    /** Releases the texture of Handle (nothing when Name now belongs to a later registration). */
    void ReleaseTexture(const FImGuiTextureHandle& Handle);
    /** Replaces how engine textures become OpenGL textures; an empty resolver restores the kit's own
        (a UTexture2D is uploaded when its pixels are pending, other objects draw as nothing). */
    void SetEngineTextureResolver(FImGuiEngineTextureResolver Resolver);
    FImGuiTextureRegistry& GetTextureRegistry() { return *Textures; }

    /** One frame of World's interface (see FImGuiContextManager::DrawWorldFrame). */
    ImDrawData* DrawWorldFrame(UWorld* World, FVector2D DisplaySize, float DeltaTime);

    /** Forwards one window event to World's context while input handling is on; true when the interface
        wants the event for itself (a press or wheel over a window, a key-down, key-up or character while
        it has the keyboard). Mouse releases, moves and focus changes are never claimed. */
    bool HandleInputEvent(UWorld* World, const FApplicationInputEvent& Event);

    /** Broadcast with every key-up that HandleInputEvent claims, before it returns: whoever tracks held
        keys behind the interface still learns of the release. */
    TMulticastDelegate<void(const FApplicationInputEvent&)> OnKeyUpClaimed;

    /** What World's interface wants, as of its last frame (false without a context). */
    bool WantsMouse(const UWorld* World) const;
    bool WantsKeyboard(const UWorld* World) const;
    bool WantsTextInput(const UWorld* World) const;

private:
    FImGuiModuleProperties Properties;
    std::unique_ptr<FImGuiContextManager> ContextManager;
    std::unique_ptr<FImGuiTextureRegistry> Textures;
    std::unique_ptr<FImGuiWindowHost> WindowHost;
};
