#pragma once

// UTexture2D: a BGRA8 texture whose pixels live on the CPU; the renderer uploads them when the
// texture is new or after UpdateResource / UpdateTextureRegions.

#include "CoreMinimal.h"
#include "UObject/ObjectGlobals.h"

class UTexture : public UObject
{
    OBJECT_BODY(UTexture, UObject)
};

struct FUpdateTextureRegion2D
{
    int32 DestX = 0;
    int32 DestY = 0;
    int32 SrcX = 0;
    int32 SrcY = 0;
    int32 Width = 0;
    int32 Height = 0;
};

class UTexture2D : public UTexture
{
    OBJECT_BODY(UTexture2D, UTexture)

    /** A blank (black) texture; null when the size is not between 1 and 16384 a side. */
    static UTexture2D* CreateTransient(int32 SizeX, int32 SizeY, FName Name = NAME_None);

    int32 GetSizeX() const { return SizeX; }
    int32 GetSizeY() const { return SizeY; }
    /** Row-major BGRA8 pixels, top row first. */
    std::vector<FColor>& GetPixels() { return Pixels; }
    const std::vector<FColor>& GetPixels() const { return Pixels; }
    /** The whole texture is uploaded again before the next frame. */
    void UpdateResource();
    /** Copies rectangles of SourcePixels (SourcePitch bytes a row, BGRA8) into the texture; regions are
        clipped to both the texture and the source (SourceHeight rows) and marked for upload. */
    void UpdateTextureRegions(const std::vector<FUpdateTextureRegion2D>& Regions, const uint8* SourcePixels,
                              int32 SourcePitch, int32 SourceHeight);

    /** Sampled nearest-texel instead of bilinear; takes effect at the next whole upload (UpdateResource). */
    bool bNearestFilter = false;

    /** Renderer side: the rectangles waiting for upload (the whole texture when bFullUploadPending). */
    std::vector<FIntRect> PendingRegions;
    bool bFullUploadPending = true;
    uint32 GpuHandle = 0;

    void BeginDestroy() override;

private:
    int32 SizeX = 0;
    int32 SizeY = 0;
    std::vector<FColor> Pixels;
};
