#pragma once

// FImGuiTextureRegistry: textures registered by name. A handle's id is a token of the kit (never a
// GPU name), fixed for a name until it is released, so handles kept by widgets survive a texture being
// replaced under the same name; ResolveDrawData turns tokens into OpenGL names just before drawing.

#include "CoreMinimal.h"
#include "ImGuiModule.h"
#include "ImGuiTextureHandle.h"
#include "UObject/WeakObjectPtr.h"

#include <unordered_map>

class FImGuiTextureRegistry
{
public:
    FImGuiTextureHandle RegisterEngineTexture(FName Name, UObject* Texture);
    FImGuiTextureHandle RegisterOpenGLTexture(FName Name, uint32 OpenGLTexture);
    FImGuiTextureHandle Find(FName Name) const;
    void Release(const FImGuiTextureHandle& Handle);
    /** Name holds a live texture under this handle's token. */
    bool IsLive(const FImGuiTextureHandle& Handle) const;
    void SetEngineTextureResolver(FImGuiEngineTextureResolver Resolver) { EngineResolver = std::move(Resolver); }

    /** The OpenGL name for an id used in a draw command: tokens resolve through their entries (0 when
        released or dead), anything else (the font texture, raw GL names) passes through. */
    ImTextureID ResolveTextureId(ImTextureID Id) const;
    /** Rewrites every command's texture id of DrawData with ResolveTextureId. */
    void ResolveDrawData(ImDrawData& DrawData) const;

    static bool IsToken(ImTextureID Id);

private:
    struct FEntry
    {
        uint64 Token = 0;
        TWeakObjectPtr<UObject> EngineTexture;
        uint32 OpenGLTexture = 0;
        bool bEngineTexture = false;
    };

    FImGuiTextureHandle Register(FName Name, FEntry Entry);
    bool IsEntryLive(const FEntry& Entry) const;

    std::unordered_map<FName, FEntry> Entries;
    std::unordered_map<uint64, FName> NamesByToken;
    FImGuiEngineTextureResolver EngineResolver;
    uint64 NextToken = 0;
};
