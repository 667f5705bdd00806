#pragma once

// The default way the kit finds the OpenGL texture of an engine texture: a UTexture2D whose pixels
// have not reached the GPU yet (new, or changed since) is uploaded first, the way the renderer does it
// for materials, since a texture shown only in the interface is never bound by a material.

#include "CoreMinimal.h"

class UObject;

/** True when the kit was built with the engine renderer's textures. */
bool HasEngineTextureUploader();
/** The OpenGL name of Texture after uploading its pending pixels; 0 for other objects, empty textures
    or pixel data smaller than its size. Needs the GL context current. */
uint32 PrepareEngineTextureForImGui(const UObject* Texture);
