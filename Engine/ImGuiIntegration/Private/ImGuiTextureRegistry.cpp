/*
 * Keeps textures in two tables: Entries leads from a name to its texture and token, NamesByToken
 * from a token back to the name. Both public register calls end in Register, which hands out the
 * token; drawing goes the other way, from the token in a draw command through both tables to an
 * OpenGL name. The tables must change together, because a token found in NamesByToken is looked up
 * in Entries with at(), which throws when the name is absent.
 */
#include "ImGuiTextureRegistry.h"

namespace
{
// Tokens live far above any 32-bit OpenGL name, so the two never meet in a draw command.
constexpr uint64 FirstToken = uint64(1) << 40;

// The token itself is stored in the pointer value, so this relies on pointers wide enough to hold
// 2^40 and more.
ImTextureID TokenToId(uint64 Token) { return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(Token)); }
uint64 IdToValue(ImTextureID Id) { return static_cast<uint64>(reinterpret_cast<uintptr_t>(Id)); }
} // namespace

bool FImGuiTextureRegistry::IsToken(ImTextureID Id)
{
    return IdToValue(Id) >= FirstToken;
}

FImGuiTextureHandle FImGuiTextureRegistry::RegisterEngineTexture(FName Name, UObject* Texture)
{
    if (Name.IsNone() || !Texture)
    {
        return FImGuiTextureHandle();
    }
    FEntry Entry;
    Entry.EngineTexture = Texture;
    Entry.bEngineTexture = true;
    return Register(Name, std::move(Entry));
}

FImGuiTextureHandle FImGuiTextureRegistry::RegisterOpenGLTexture(FName Name, uint32 OpenGLTexture)
{
    if (Name.IsNone() || OpenGLTexture == 0)
    {
        return FImGuiTextureHandle();
    }
    FEntry Entry;
    Entry.OpenGLTexture = OpenGLTexture;
    return Register(Name, std::move(Entry));
}

FImGuiTextureHandle FImGuiTextureRegistry::Register(FName Name, FEntry Entry)
{
    auto Existing = Entries.find(Name);
    if (Existing != Entries.end())
    {
        // Keeping the token means NamesByToken needs no change here. The rest of the entry is
        // replaced whole, so an OpenGL texture can take over a name that held an engine texture,
        // and the other way round.
        Entry.Token = Existing->second.Token;
        Existing->second = std::move(Entry);
        return FImGuiTextureHandle(Name, TokenToId(Existing->second.Token));
    }
    // The counter never steps back: the first name gets 2^40, the second 2^40 + 1. A name released
    // and registered again therefore has a new token, and its old handles stay dead.
    Entry.Token = FirstToken + NextToken++;
    NamesByToken.emplace(Entry.Token, Name);
    const uint64 Token = Entry.Token;
    Entries.emplace(Name, std::move(Entry));
    return FImGuiTextureHandle(Name, TokenToId(Token));
}

FImGuiTextureHandle FImGuiTextureRegistry::Find(FName Name) const
{
    auto Found = Entries.find(Name);
    if (Found == Entries.end() || !IsEntryLive(Found->second))
    {
        return FImGuiTextureHandle();
    }
    return FImGuiTextureHandle(Name, TokenToId(Found->second.Token));
}

void FImGuiTextureRegistry::Release(const FImGuiTextureHandle& Handle)
{
    auto Found = Entries.find(Handle.GetName());
    if (Found == Entries.end() || TokenToId(Found->second.Token) != Handle.GetTextureId())
    {
        return;
    }
    // Has to come before the entry is erased, since the token is read from that entry.
    NamesByToken.erase(Found->second.Token);
    Entries.erase(Found);
}

bool FImGuiTextureRegistry::IsLive(const FImGuiTextureHandle& Handle) const
{
    if (Handle.GetName().IsNone())
    {
        return false;
    }
    auto Found = Entries.find(Handle.GetName());
    return Found != Entries.end() && TokenToId(Found->second.Token) == Handle.GetTextureId() &&
           IsEntryLive(Found->second);
}

// A destroyed engine texture leaves its entry in the tables; the entry merely stops counting as
// live until Register replaces it or Release removes it.
bool FImGuiTextureRegistry::IsEntryLive(const FEntry& Entry) const
{
    return Entry.bEngineTexture ? Entry.EngineTexture.IsValid() : Entry.OpenGLTexture != 0;
}

ImTextureID FImGuiTextureRegistry::ResolveTextureId(ImTextureID Id) const
{
    if (!IsToken(Id))
    {
        return Id;
    }
    auto Name = NamesByToken.find(IdToValue(Id));
    if (Name == NamesByToken.end())
    {
        return nullptr;
    }
    const FEntry& Entry = Entries.at(Name->second);
    if (!Entry.bEngineTexture)
    {
        return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(Entry.OpenGLTexture));
    }
    const UObject* Texture = Entry.EngineTexture.Get();
    // The texture is looked up afresh for each command, so a destroyed object or an empty resolver
    // gives 0 instead of a stale name.
    const uint32 OpenGLName = (Texture && EngineResolver) ? EngineResolver(Texture) : 0;
    return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(OpenGLName));
}

void FImGuiTextureRegistry::ResolveDrawData(ImDrawData& DrawData) const
{
    for (int ListIndex = 0; ListIndex < DrawData.CmdListsCount; ++ListIndex)
    {
        ImDrawList* List = DrawData.CmdLists[ListIndex];
        for (ImDrawCmd& Command : List->CmdBuffer)
        {
            // Resolving the same data twice changes nothing more: a resolved id fits in 32 bits,
            // lies below 2^40 and passes through.
            Command.TextureId = ResolveTextureId(Command.TextureId);
        }
    }
}
