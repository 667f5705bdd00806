#pragma once

// The interface font: "Roboto-Medium.ttf" from the content folder "RuntimeContent", 26 pixels times
// the display scale (the window's content scale), or Dear ImGui's built-in font at 13 pixels times
// the display scale when the file is missing; both rounded up.

#include "CoreMinimal.h"

struct ImFontAtlas;

/** Adds the interface font to Atlas (which should hold no font yet) from ContentDir + "RuntimeContent/".
    A missing file is not an error: the built-in font is added instead. */
void AddInterfaceFont(ImFontAtlas& Atlas, float DisplayScale, const FString& ContentDir);

/** Makes AddInterfaceFont, over the project's content folder, the ImGui kit's font choice; the kit
    builds the atlas with it before the next frame. */
void InstallInterfaceFont();
