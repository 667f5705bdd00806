/*
 * Uploads the pending pixels of an engine texture to OpenGL and hands back its GL name for ImGui
 * to draw with. PrepareEngineTextureForImGui checks the object, uploads only if something is
 * pending and then restores the caller's texture binding. Without the renderer the same two
 * functions exist but report that there is no uploader and no texture.
 */
#include "ImGuiEngineTextures.h"

#if QELMARK_IMGUI_WITH_RENDERER

#include "Engine/Texture2D.h"

#include <epoxy/gl.h>

namespace
{
bool IsUploadPending(const UTexture2D& Texture)
{
    return Texture.GpuHandle == 0 || Texture.bFullUploadPending || !Texture.PendingRegions.empty();
}

bool IsRegionInside(const FIntRect& Region, int32 Width, int32 Height)
{
    // Max is exclusive: in a 64 by 64 texture a Max of 64 is still inside, while a region with Min
    // equal to Max is empty and rejected.
    return Region.Min.X >= 0 && Region.Min.Y >= 0 && Region.Max.X <= Width && Region.Max.Y <= Height &&
           Region.Min.X < Region.Max.X && Region.Min.Y < Region.Max.Y;
}

void Upload(UTexture2D& Texture)
{
    const int32 Width = Texture.GetSizeX();
    const int32 Height = Texture.GetSizeY();
    if (Texture.GpuHandle == 0)
    {
        glGenTextures(1, &Texture.GpuHandle);
        glBindTexture(GL_TEXTURE_2D, Texture.GpuHandle);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // A new texture has no storage yet, so a partial upload would have nothing to write into.
        Texture.bFullUploadPending = true;
    }
    glBindTexture(GL_TEXTURE_2D, Texture.GpuHandle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const FColor* Pixels = Texture.GetPixels().data();
    if (Texture.bFullUploadPending)
    {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, Pixels);
    }
    else
    {
        // Rows of a region lie a full texture width apart in memory. With Width 256 and Min (10,
        // 2) the upload starts at pixel 2 * 256 + 10 = 522 and steps 256 pixels per row.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, Width);
        for (const FIntRect& Region : Texture.PendingRegions)
        {
            if (IsRegionInside(Region, Width, Height))
            {
                const FColor* Start = Pixels + int64(Region.Min.Y) * Width + Region.Min.X;
                glTexSubImage2D(GL_TEXTURE_2D, 0, Region.Min.X, Region.Min.Y, Region.Width(), Region.Height(), GL_BGRA,
                                GL_UNSIGNED_BYTE, Start);
            }
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    Texture.bFullUploadPending = false;
    Texture.PendingRegions.clear();
}
} // namespace

bool HasEngineTextureUploader()
{
    return true;
}

uint32 PrepareEngineTextureForImGui(const UObject* Object)
{
    UTexture2D* Texture = Cast<UTexture2D>(const_cast<UObject*>(Object));
    // The upload reads Width * Height pixels, so a shorter buffer is refused; 64-bit arithmetic
    // keeps the product from overflowing.
    if (!Texture || Texture->GetSizeX() <= 0 || Texture->GetSizeY() <= 0 ||
        Texture->GetPixels().size() < uint64(Texture->GetSizeX()) * uint64(Texture->GetSizeY()))
    {
        return 0;
    }
    if (IsUploadPending(*Texture))
    {
        GLint Bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
        Upload(*Texture);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Bound));
    }
    return Texture->GpuHandle;
}

#else

bool HasEngineTextureUploader()
{
    return false;
}

uint32 PrepareEngineTextureForImGui(const UObject* Texture)
{
    (void)Texture;
    return 0;
}

#endif
