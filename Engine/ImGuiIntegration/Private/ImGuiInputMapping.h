#pragma once

// The engine's key and mouse-button names (as the window reports them) in the kit's native indices:
// letters at their ASCII capitals, the other keys ImGui needs from FImGuiWorldContext::SpecialKeyBase on.

#include "CoreMinimal.h"

/** Fills io.KeyMap (ImGuiKey_COUNT entries) with the kit's native indices. */
void ImGuiFillKeyMap(int* KeyMap);
/** The native key index for an engine key name ("Escape", "A", "Left"), or -1 for keys ImGui has no use for. */
int32 ImGuiNativeKeyForName(FName Key);
/** 0 left, 1 right, 2 middle for the engine's mouse-button names, else -1. */
int32 ImGuiMouseButtonForName(FName Button);
