#pragma once

// FImGuiTextureHandle: what the kit hands out for a texture registered by name. Its texture id goes
// into ImGui::Image and friends; the kit turns it into the right GPU texture when the frame is drawn,
// so an engine texture that is uploaded (or uploaded again) later still shows.

#include "CoreMinimal.h"

#include "imgui.h"

class FImGuiTextureHandle
{
public:
    FImGuiTextureHandle() = default;
    FImGuiTextureHandle(FName InName, ImTextureID InTextureId) : Name(InName), TextureId(InTextureId) {}

    /** True when the handle has a name and the kit still holds a live texture under it for this handle
        (not released, not replaced by an unrelated registration, the engine texture not destroyed). */
    bool IsValid() const;

    FName GetName() const { return Name; }
    /** The id to pass to ImGui::Image; null for an empty handle. */
    ImTextureID GetTextureId() const { return TextureId; }

    bool operator==(const FImGuiTextureHandle& Other) const = default;

private:
    FName Name;
    ImTextureID TextureId = nullptr;
};
