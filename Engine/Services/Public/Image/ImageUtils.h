#pragma once

// FImageUtils: images to and from PNG and JPEG files and bytes, through the image wrappers.

#include "Image/Image.h"

class FImageUtils
{
public:
    /** Decodes compressed bytes by their content (PNG or JPEG) into OutImage: G8 for a grey
        file without alpha, else BGRA8, both sRGB, one slice; 16-bit files are rounded to 8 bits. False, with OutImage unchanged, when the format is
        not recognised or the data does not decode. */
    static bool DecompressImage(const void* CompressedData, int64 CompressedSize, FImage& OutImage);
    /** Reads the file and decodes it as DecompressImage does; the extension plays no part. */
    static bool LoadImage(const TCHAR* Filename, FImage& OutImage);
    /** Encodes the image in the format its extension names (".png", ".jpg" or ".jpeg", any case),
        as 8-bit sRGB (G8 stays grey, every other format becomes BGRA8), and writes the file
        atomically, creating its folder. Quality as IImageWrapper::GetCompressed. False for
        another extension, an empty image, more than one slice or bytes that do not hold the image. */
    static bool SaveImageByExtension(const TCHAR* Filename, const FImage& Image, int32 Quality = 0);
};
