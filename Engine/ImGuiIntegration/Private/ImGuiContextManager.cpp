/*
 * Keeps one ImGui context per world, all of them sharing a single font atlas, and runs a world's
 * frame from start to draw data. DrawWorldFrame finds or creates the context, brings the atlas up
 * to date, begins the frame, broadcasts the world's draw event and ends the frame. Because the
 * atlas is shared, it may be replaced only while no context is inside a frame; a change of scale
 * or fonts during a frame is noted and carried out before a later one.
 */
#include "ImGuiContextManager.h"

#include "Engine/World.h"
#include "ImGuiDelegates.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float BuiltInFontPixels = 13.0f;
} // namespace

FImGuiContextManager::FImGuiContextManager() : FontAtlas(std::make_unique<ImFontAtlas>()) {}

FImGuiContextManager::~FImGuiContextManager()
{
    // Contexts refer to the atlas, so they go first.
    Worlds.clear();
    FontAtlas.reset();
}

void FImGuiContextManager::SetDisplayScale(float Scale)
{
    // Zero, negative and NaN scales all fail the comparison and become 1.
    const float NewScale = Scale > 0.0f ? Scale : 1.0f;
    if (NewScale != DisplayScale)
    {
        DisplayScale = NewScale;
        RequestFontAtlasReplacement();
    }
}

void FImGuiContextManager::SetFontAtlasBuilder(FImGuiFontAtlasBuilder Builder)
{
    FontBuilder = std::move(Builder);
    // An atlas without fonts needs no replacement, since the next BuildFontAtlas will use the new
    // builder anyway.
    if (FontAtlas->Fonts.Size > 0)
    {
        RequestFontAtlasReplacement();
    }
}

void FImGuiContextManager::AddCustomFont(FName Name, std::shared_ptr<ImFontConfig> Config)
{
    CustomFonts[Name] = std::move(Config);
    if (FontAtlas->Fonts.Size > 0)
    {
        RequestFontAtlasReplacement();
    }
}

void FImGuiContextManager::RequestFontAtlasReplacement()
{
    if (IsAnyFrameBegun())
    {
        // A running frame still uses the old atlas. Several requests during one frame collapse
        // into this flag, and PrepareFontAtlas acts on it once no frame is open.
        bFontAtlasReplacePending = true;
        return;
    }
    ReplaceFontAtlas();
}

void FImGuiContextManager::ReplaceFontAtlas()
{
    bFontAtlasReplacePending = false;
    auto Replacement = std::make_unique<ImFontAtlas>();
    // The contexts must point to the new atlas before the move below destroys the old one.
    for (FWorldEntry& Entry : Worlds)
    {
        Entry.Context->SetFontAtlas(Replacement.get());
    }
    FontAtlas = std::move(Replacement);
    BuildFontAtlas(CustomFonts);
}

bool FImGuiContextManager::IsAnyFrameBegun() const
{
    for (const FWorldEntry& Entry : Worlds)
    {
        if (Entry.Context->IsFrameBegun())
        {
            return true;
        }
    }
    return false;
}

void FImGuiContextManager::AddDefaultFonts(ImFontAtlas& Atlas) const
{
    ImFontConfig Config;
    // Rounded up, so 1.25 gives 17 pixels and not 16.
    Config.SizePixels = std::ceil(BuiltInFontPixels * DisplayScale);
    Atlas.AddFontDefault(&Config);
}

void FImGuiContextManager::BuildFontAtlas(const FImGuiCustomFontMap& CustomFontConfigs)
{
    ImFontAtlas& Atlas = *FontAtlas;
    if (Atlas.Fonts.Size > 0 && Atlas.IsBuilt())
    {
        return;
    }
    // ImGui locks the atlas while a frame is running, and fonts must not be added then.
    if (Atlas.Locked)
    {
        return;
    }
    // An atlas that has fonts but is not built skips this block and only gets its texture made.
    if (Atlas.Fonts.Size == 0)
    {
        if (FontBuilder)
        {
            FontBuilder(Atlas, DisplayScale);
        }
        else
        {
            AddDefaultFonts(Atlas);
        }
        // Custom fonts come after the builder's or the default ones, because ImGui uses the first
        // font in the atlas unless told otherwise.
        for (const auto& [Name, Config] : CustomFontConfigs)
        {
            if (!Config || !Config->FontData || Config->FontDataSize <= 0 || Config->SizePixels <= 0.0f)
            {
                continue;
            }
            ImFontConfig Named = *Config;
            // A name that fills the copied length gets no terminator from strncpy, so the last
            // byte is set by hand.
            std::strncpy(Named.Name, Name.ToString().c_str(), std::min<size_t>(40, sizeof(Named.Name) - 1));
            Named.Name[sizeof(Named.Name) - 1] = '\0';
            // The atlas must not free font data that the caller's configuration still owns.
            Named.FontDataOwnedByAtlas = false;
            Atlas.AddFont(&Named);
        }
    }
    unsigned char* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    // Builds the atlas; ImGui adds its built-in font first when nobody added one.
    Atlas.GetTexDataAsRGBA32(&Pixels, &Width, &Height);
    OnFontAtlasBuilt.Broadcast();
}

void FImGuiContextManager::PrepareFontAtlas()
{
    if (IsAnyFrameBegun())
    {
        return;
    }
    if (bFontAtlasReplacePending)
    {
        ReplaceFontAtlas();
    }
    // After a replacement the atlas is already built and this returns at once; otherwise it covers
    // the first build.
    BuildFontAtlas(CustomFonts);
}

FImGuiWorldContext* FImGuiContextManager::GetWorldContext(UWorld* World)
{
    if (!World)
    {
        return nullptr;
    }
    if (FImGuiWorldContext* Existing = FindWorldContext(World))
    {
        return Existing;
    }
    // A destroyed world's slot is reused by a new world at the same address only after it is cleared.
    std::erase_if(Worlds, [World](const FWorldEntry& Entry) { return Entry.Key == World && !Entry.Context->IsFrameBegun(); });
    FWorldEntry Entry;
    Entry.World = World;
    Entry.Key = World;
    Entry.Context = std::make_unique<FImGuiWorldContext>(FontAtlas.get());
    ApplyClipboardCallbacks(*Entry.Context);
    Worlds.push_back(std::move(Entry));
    // The context is held by pointer, so the returned address stays good when Worlds grows.
    return Worlds.back().Context.get();
}

FImGuiWorldContext* FImGuiContextManager::FindWorldContext(const UWorld* World) const
{
    for (const FWorldEntry& Entry : Worlds)
    {
        // The address alone is not enough, since a new world may get the address of a destroyed
        // one. The weak pointer must still lead to the same world.
        if (Entry.Key == World && Entry.World.Get() == World)
        {
            return Entry.Context.get();
        }
    }
    return nullptr;
}

ImDrawData* FImGuiContextManager::DrawWorldFrame(UWorld* World, FVector2D DisplaySize, float DeltaTime)
{
    FImGuiWorldContext* Context = GetWorldContext(World);
    // A draw callback that asks for a frame of its own world ends up here and gets null instead of
    // a nested frame.
    if (!Context || Context->IsFrameBegun())
    {
        return nullptr;
    }
    PrepareFontAtlas();
    if (!Context->BeginFrame(DisplaySize, DeltaTime))
    {
        return nullptr;
    }
    if (FImGuiDrawEvent* Event = FImGuiDelegates::FindWorldDrawEvent(World))
    {
        Event->Broadcast();
    }
    return Context->EndFrame();
}

void FImGuiContextManager::RemoveDeadWorlds()
{
    // A context inside a frame stays, because DrawWorldFrame still holds a pointer to it; a later
    // call can remove it.
    std::erase_if(Worlds, [](const FWorldEntry& Entry) { return !Entry.World.IsValid() && !Entry.Context->IsFrameBegun(); });
}

bool FImGuiContextManager::HasContext(const ImGuiContext* Context) const
{
    for (const FWorldEntry& Entry : Worlds)
    {
        if (Entry.Context->GetContext() == Context)
        {
            return true;
        }
    }
    return false;
}

void FImGuiContextManager::SetClipboardCallbacks(const char* (*GetText)(void*), void (*SetText)(void*, const char*),
                                                 void* UserData)
{
    GetClipboardText = GetText;
    SetClipboardText = SetText;
    ClipboardUserData = UserData;
    for (FWorldEntry& Entry : Worlds)
    {
        ApplyClipboardCallbacks(*Entry.Context);
    }
}

void FImGuiContextManager::ApplyClipboardCallbacks(FImGuiWorldContext& Context) const
{
    // With neither callback set, ImGui's own clipboard functions stay in place on a new context.
    if (!GetClipboardText && !SetClipboardText)
    {
        return;
    }
    ImGuiIO& IO = Context.GetIO();
    IO.GetClipboardTextFn = GetClipboardText;
    IO.SetClipboardTextFn = SetClipboardText;
    IO.ClipboardUserData = ClipboardUserData;
}
