/*
 * Encodes a material's base-color image as PNG or JPEG and names the matching MIME type. The image
 * is first converted to 8-bit BGRA in sRGB, then compressed by a wrapper from the ImageWrapper
 * module. Both functions must get the same bJPEG, or the declared type would not match the bytes.
 */
#include "Tools/GLBExportDocument.h"

#include "Image/Image.h"
#include "ImageWrapper/IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

#include <algorithm>

const char* GetImageMimeType(bool bJPEG)
{
    return bJPEG ? "image/jpeg" : "image/png";
}

bool EncodeBaseColorImage(const FImage& Image, bool bJPEG, std::vector<uint8>& Bytes)
{
    Bytes.clear();
    if (Image.SizeX < 1 || Image.SizeY < 1 || !Image.IsDataValid())
    {
        return false;
    }
    FImage BGRA;
    // SetRaw below is told BGRA with 8 bits per channel, so other source formats must be converted
    // first.
    if (!Image.CopyTo(BGRA, ERawImageFormat::BGRA8, EGammaSpace::sRGB) || !BGRA.IsDataValid())
    {
        return false;
    }
    auto* Module = dynamic_cast<IImageWrapperModule*>(FModuleManager::Get().LoadModule(FName("ImageWrapper")));
    const std::shared_ptr<IImageWrapper> Wrapper =
        Module ? Module->CreateImageWrapper(bJPEG ? EImageFormat::JPEG : EImageFormat::PNG) : nullptr;
    if (!Wrapper)
    {
        return false;
    }
    // Only the first slice is a base-colour image.
    const int64 SliceBytes = int64(BGRA.SizeX) * BGRA.SizeY * 4;
    // For 512 x 256 pixels a slice is 524,288 bytes; the minimum keeps the length within the data
    // held.
    if (!Wrapper->SetRaw(BGRA.RawData.data(), std::min<int64>(SliceBytes, int64(BGRA.RawData.size())), BGRA.SizeX,
                         BGRA.SizeY, ERGBFormat::BGRA, 8, 0))
    {
        return false;
    }
    Bytes = Wrapper->GetCompressed(bJPEG ? 90 : 100);
    // An empty result counts as failure.
    return !Bytes.empty();
}
