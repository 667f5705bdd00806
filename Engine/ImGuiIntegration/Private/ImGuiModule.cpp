/*
 * Ties the ImGui integration together as an engine module: it owns the context manager, the
 * texture registry and the window host, and passes calls on to them. Input events go to the
 * context of their world, and the result says whether the interface claims the event. Draw
 * callbacks are kept per world in FImGuiDelegates, not in the module. Calls that use the contexts
 * or textures must not come between ShutdownModule and the next StartupModule, when neither object
 * exists.
 */
#include "ImGuiModule.h"

#include "Application/ApplicationInput.h"
#include "Engine/World.h"
#include "ImGuiEngineTextures.h"
#include "ImGuiInputMapping.h"
#include "ImGuiTextureRegistry.h"
#include "ImGuiWindowHost.h"
#include "Modules/ModuleManager.h"

namespace
{
const FName ModuleName("ImGui");
} // namespace

IMPLEMENT_MODULE(FImGuiModule, ImGui);

// Both objects exist from construction on, so callers can register textures before StartupModule
// has run.
FImGuiModule::FImGuiModule()
    : ContextManager(std::make_unique<FImGuiContextManager>()), Textures(std::make_unique<FImGuiTextureRegistry>())
{
}

FImGuiModule::~FImGuiModule()
{
    // Harmless after an earlier shutdown, since resetting an empty pointer does nothing.
    ShutdownModule();
}

FImGuiModule& FImGuiModule::Get()
{
    return FModuleManager::Get().LoadModuleChecked<FImGuiModule>(ModuleName);
}

bool FImGuiModule::IsAvailable()
{
    // Only asks, whereas Get loads the module if it is not loaded yet.
    return FModuleManager::Get().IsModuleLoaded(ModuleName);
}

void FImGuiModule::StartupModule()
{
    // True only when starting again after ShutdownModule. The two objects are created and reset
    // together, so one check covers both.
    if (!ContextManager)
    {
        ContextManager = std::make_unique<FImGuiContextManager>();
        Textures = std::make_unique<FImGuiTextureRegistry>();
    }
    // Null selects the built-in uploader where there is one; a registry created just above needs
    // this as much as the first one.
    SetEngineTextureResolver(nullptr);
    if (!WindowHost)
    {
        WindowHost = std::make_unique<FImGuiWindowHost>(*this);
    }
}

void FImGuiModule::ShutdownModule()
{
    // The back end goes before the contexts it draws.
    WindowHost.reset();
    ContextManager.reset();
    Textures.reset();
}

FImGuiDelegateHandle FImGuiModule::AddWorldDrawCallback(UWorld* World, const FImGuiDrawDelegate& Callback)
{
    if (!World)
    {
        return FImGuiDelegateHandle();
    }
    FImGuiDelegateHandle Handle;
    Handle.World = World;
    Handle.Handle = FImGuiDelegates::OnWorldDraw(World).Add(Callback);
    return Handle;
}

void FImGuiModule::RemoveWorldDrawCallback(const FImGuiDelegateHandle& Handle)
{
    // If the world is gone, the weak pointer gives null, no event is found and the call does
    // nothing.
    if (FImGuiDrawEvent* Event = FImGuiDelegates::FindWorldDrawEvent(Handle.World.Get()))
    {
        Event->Remove(Handle.Handle);
    }
}

FImGuiTextureHandle FImGuiModule::RegisterTexture(FName Name, UObject* Texture)
{
    return Textures->RegisterEngineTexture(Name, Texture);
}

FImGuiTextureHandle FImGuiModule::RegisterTexture(FName Name, uint32 OpenGLTexture)
{
    return Textures->RegisterOpenGLTexture(Name, OpenGLTexture);
}

FImGuiTextureHandle FImGuiModule::FindTextureHandle(FName Name) const
{
    return Textures->Find(Name);
}

void FImGuiModule::ReleaseTexture(const FImGuiTextureHandle& Handle)
{
    Textures->Release(Handle);
}

void FImGuiModule::SetEngineTextureResolver(FImGuiEngineTextureResolver Resolver)
{
    if (!Resolver && HasEngineTextureUploader())
    {
        Resolver = PrepareEngineTextureForImGui;
    }
    Textures->SetEngineTextureResolver(std::move(Resolver));
}

ImDrawData* FImGuiModule::DrawWorldFrame(UWorld* World, FVector2D DisplaySize, float DeltaTime)
{
    return ContextManager->DrawWorldFrame(World, DisplaySize, DeltaTime);
}

bool FImGuiModule::HandleInputEvent(UWorld* World, const FApplicationInputEvent& Event)
{
    if (!Properties.IsInputEnabled())
    {
        return false;
    }
    // Creates the context if needed, so input that arrives before the world's first frame already
    // has somewhere to go.
    FImGuiWorldContext* Context = ContextManager->GetWorldContext(World);
    if (!Context)
    {
        return false;
    }
    const FApplicationModifierState& Modifiers = Event.Modifiers;
    // Set before the event itself, so that a shortcut or a click is seen with the modifiers that
    // belong to it.
    Context->SetModifiers(Modifiers.bShift, Modifiers.bControl, Modifiers.bAlt, Modifiers.bCommand);
    switch (Event.Type)
    {
    case EApplicationInputEventType::KeyDown:
    case EApplicationInputEventType::KeyRepeat:
        Context->AddKeyEvent(ImGuiNativeKeyForName(Event.Key), true);
        // The answer does not depend on the key: while the interface has the keyboard, even a key
        // unknown to ImGui, mapped to -1, is claimed.
        return Context->WantsKeyboard() || Context->WantsTextInput();
    case EApplicationInputEventType::KeyUp:
    {
        // While the interface has the keyboard its key-ups are its own: Enter or Escape that ends an
        // edit must not also reach the application as a release.
        Context->AddKeyEvent(ImGuiNativeKeyForName(Event.Key), false);
        const bool bClaimed = Context->WantsKeyboard() || Context->WantsTextInput();
        if (bClaimed)
        {
            // Lets listeners learn of a release that the application itself will not see.
            OnKeyUpClaimed.Broadcast(Event);
        }
        return bClaimed;
    }
    case EApplicationInputEventType::Character:
        Context->AddCharacter(Event.Character);
        return Context->WantsTextInput();
    case EApplicationInputEventType::MouseButtonDown:
        // The position goes first, so that the press counts where the cursor is now and not where
        // the last move left it.
        Context->SetMousePosition(Event.CursorPosition);
        Context->AddMouseButtonEvent(ImGuiMouseButtonForName(Event.Key), true);
        return Context->WantsMouse();
    case EApplicationInputEventType::MouseButtonUp:
        Context->SetMousePosition(Event.CursorPosition);
        Context->AddMouseButtonEvent(ImGuiMouseButtonForName(Event.Key), false);
        // A release is never claimed, so a drag that the application began can end over the
        // interface without leaving the button stuck down.
        return false;
    case EApplicationInputEventType::MouseMove:
        Context->SetMousePosition(Event.CursorPosition);
        return false;
    case EApplicationInputEventType::MouseWheel:
        Context->AddMouseWheel(Event.WheelDelta);
        return Context->WantsMouse();
    case EApplicationInputEventType::FocusChanged:
        Context->SetFocused(Event.bFocused);
        return false;
    }
    return false;
}

bool FImGuiModule::WantsMouse(const UWorld* World) const
{
    // Looks up without creating, so asking about a null world or one without a context gives false
    // and leaves no context behind.
    const FImGuiWorldContext* Context = ContextManager->FindWorldContext(World);
    return Context && Context->WantsMouse();
}

bool FImGuiModule::WantsKeyboard(const UWorld* World) const
{
    const FImGuiWorldContext* Context = ContextManager->FindWorldContext(World);
    return Context && Context->WantsKeyboard();
}

bool FImGuiModule::WantsTextInput(const UWorld* World) const
{
    const FImGuiWorldContext* Context = ContextManager->FindWorldContext(World);
    return Context && Context->WantsTextInput();
}
