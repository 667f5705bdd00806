/*
 * Keeps a texture's pixels on the CPU and records which parts the GPU copy still lacks. Writes
 * land in Pixels at once, while bFullUploadPending and PendingRegions only describe the upload to
 * be done later. GpuHandle is given up on destruction through a render command.
 */
#include "Engine/Texture2D.h"

#include "Rendering/RenderCommands.h"
#include "UObject/Reflection.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

BEGIN_OBJECT_CLASS(UTexture, "Engine")
    CLASS_FLAGS(CLASS_Abstract)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UTexture2D, "Engine")
END_OBJECT_CLASS()

UTexture2D* UTexture2D::CreateTransient(int32 InSizeX, int32 InSizeY, FName Name)
{
    if (InSizeX < 1 || InSizeY < 1 || InSizeX > 16384 || InSizeY > 16384)
    {
        return nullptr;
    }
    UTexture2D* Texture = NewObject<UTexture2D>(GetTransientPackage(), Name);
    Texture->SizeX = InSizeX;
    Texture->SizeY = InSizeY;
    Texture->Pixels.assign(size_t(InSizeX) * size_t(InSizeY), FColor(0, 0, 0, 255));
    return Texture;
}

void UTexture2D::UpdateResource()
{
    // A whole upload covers every waiting rectangle, so the list can be dropped.
    bFullUploadPending = true;
    PendingRegions.clear();
}

void UTexture2D::UpdateTextureRegions(const std::vector<FUpdateTextureRegion2D>& Regions, const uint8* SourcePixels,
                                      int32 SourcePitch, int32 SourceHeight)
{
    if (!SourcePixels || SourcePitch <= 0 || SourceHeight <= 0)
    {
        return;
    }
    // Four bytes make a pixel; a pitch of 10 gives two usable columns.
    const int64 SourceWidth = SourcePitch / 4;
    for (const FUpdateTextureRegion2D& Region : Regions)
    {
        // Clip in 64 bits against the texture and the source so hostile offsets cannot reach outside either.
        const int64 Left = std::max<int64>({0, -int64(Region.DestX) + 0, -int64(Region.SrcX)});
        const int64 Top = std::max<int64>({0, -int64(Region.DestY), -int64(Region.SrcY)});
        // Left and Top count the columns and rows cut from the near sides, so they come off the
        // clipped far end. With DestX -2, SrcX 0, Width 5, an 8 wide texture and a 16 wide source,
        // Left is 2 and Width is min(5, 10, 16) - 2 = 3.
        const int64 Width = std::min<int64>({int64(Region.Width), int64(SizeX) - Region.DestX, SourceWidth - Region.SrcX}) - Left;
        const int64 Height = std::min<int64>({int64(Region.Height), int64(SizeY) - Region.DestY, int64(SourceHeight) - Region.SrcY}) - Top;
        if (Width <= 0 || Height <= 0)
        {
            continue;
        }
        for (int64 Row = Top; Row < Top + Height; ++Row)
        {
            // The same Left and Top shift both source and destination, which keeps the remaining
            // pixels aligned.
            const uint8* Source = SourcePixels + (Region.SrcY + Row) * int64(SourcePitch) + (Region.SrcX + Left) * 4;
            FColor* Dest = &Pixels[size_t((Region.DestY + Row) * SizeX + Region.DestX + Left)];
            std::memcpy(Dest, Source, size_t(Width) * 4);
        }
        // The far corner is exclusive: the example above covers columns 0 to 3.
        PendingRegions.push_back(FIntRect(int32(Region.DestX + Left), int32(Region.DestY + Top),
                                          int32(Region.DestX + Left + Width), int32(Region.DestY + Top + Height)));
    }
}

void UTexture2D::BeginDestroy()
{
    if (GpuHandle != 0)
    {
        // The command captures the handle by value, so it does not need this object to be alive
        // when it runs.
        const GLuint Handle = GpuHandle;
        GpuHandle = 0;
        ENQUEUE_RENDER_COMMAND(ReleaseTexture)([Handle](FRHICommandListImmediate&) { glDeleteTextures(1, &Handle); });
    }
    UTexture::BeginDestroy();
}
