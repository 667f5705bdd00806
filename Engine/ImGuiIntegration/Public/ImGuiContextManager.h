#pragma once

// FImGuiContextManager: the kit's ImGui contexts, one per world, and the single font atlas they all
// share. The atlas is built before the first frame and again after it is replaced (a new display
// scale, a new font builder); BuildFontAtlas asks the application's font builder which fonts to add,
// builds the texture data and announces the new atlas.

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "ImGuiWorldContext.h"
#include "UObject/WeakObjectPtr.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class UWorld;

/** Named fonts that the kit adds after the interface font; a configuration without font data or size is
    skipped, and the data stays owned by the configuration. */
using FImGuiCustomFontMap = std::map<FName, std::shared_ptr<ImFontConfig>>;

/** Adds the application's interface font to an empty atlas; the first font added is every context's
    default. DisplayScale is 1 at 100 %. The kit adds the custom fonts after it. Called only by
    BuildFontAtlas. */
using FImGuiFontAtlasBuilder = std::function<void(ImFontAtlas& FontAtlas, float DisplayScale)>;

class FImGuiContextManager
{
public:
    FImGuiContextManager();
    ~FImGuiContextManager();
    FImGuiContextManager(const FImGuiContextManager&) = delete;
    FImGuiContextManager& operator=(const FImGuiContextManager&) = delete;

    ImFontAtlas& GetFontAtlas() { return *FontAtlas; }
    float GetDisplayScale() const { return DisplayScale; }
    /** A new scale (non-positive values count as 1) replaces the atlas; it is rebuilt before the next frame. */
    void SetDisplayScale(float Scale);
    /** Installs the application's font choice and replaces the atlas when it was built already. An empty
        builder restores the default (the built-in font at 13 pixels times the display scale). */
    void SetFontAtlasBuilder(FImGuiFontAtlasBuilder Builder);
    void AddCustomFont(FName Name, std::shared_ptr<ImFontConfig> Config);
    const FImGuiCustomFontMap& GetCustomFonts() const { return CustomFonts; }

    /** Builds the atlas unless it is built (a font and its texture data): the builder's fonts, then the
        custom fonts, then RGBA32 texture data; broadcasts OnFontAtlasBuilt. Never during a frame. */
    void BuildFontAtlas(const FImGuiCustomFontMap& CustomFontConfigs);
    /** Swaps in the replacement atlas that a new scale or builder asked for, then builds the atlas when
        needed; does nothing during a frame. DrawWorldFrame calls it; renderers may call it first. */
    void PrepareFontAtlas();
    /** Broadcast after every build; renderers upload the texture again. */
    FSimpleMulticastDelegate OnFontAtlasBuilt;

    /** The context of World (made on first use), or null for a null world. */
    FImGuiWorldContext* GetWorldContext(UWorld* World);
    /** The context of a live World, or null. */
    FImGuiWorldContext* FindWorldContext(const UWorld* World) const;

    /** One frame of World: builds the atlas when needed, begins the frame, runs the world's draw event
        and renders. Returns the frame's draw data, or null (nothing run) for a null world or while that
        world's frame is already being drawn. */
    ImDrawData* DrawWorldFrame(UWorld* World, FVector2D DisplaySize, float DeltaTime);

    /** Dear ImGui's clipboard callbacks for every context, now and made later (the application's
        platform clipboard); with both null the contexts keep the callbacks they have. */
    void SetClipboardCallbacks(const char* (*GetText)(void* UserData), void (*SetText)(void* UserData, const char* Text),
                               void* UserData);

    /** True while Context is one of the kit's live contexts. */
    bool HasContext(const ImGuiContext* Context) const;

    /** Drops the contexts of destroyed worlds (between frames). */
    void RemoveDeadWorlds();

private:
    struct FWorldEntry
    {
        TWeakObjectPtr<UWorld> World;
        const UWorld* Key = nullptr;
        std::unique_ptr<FImGuiWorldContext> Context;
    };

    // Swaps in a fresh atlas now, or before the next frame when a frame is being drawn.
    void RequestFontAtlasReplacement();
    void ReplaceFontAtlas();
    void AddDefaultFonts(ImFontAtlas& Atlas) const;
    bool IsAnyFrameBegun() const;

    std::unique_ptr<ImFontAtlas> FontAtlas;
    FImGuiFontAtlasBuilder FontBuilder;
    FImGuiCustomFontMap CustomFonts;
    std::vector<FWorldEntry> Worlds;
    void ApplyClipboardCallbacks(FImGuiWorldContext& Context) const;

    const char* (*GetClipboardText)(void*) = nullptr;
    void (*SetClipboardText)(void*, const char*) = nullptr;
    void* ClipboardUserData = nullptr;
    float DisplayScale = 1.0f;
    bool bFontAtlasReplacePending = false;
};
