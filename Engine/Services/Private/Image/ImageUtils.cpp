/*
 * Loads and saves images as compressed files by way of an image wrapper made for the format.
 * Loading reads the whole file and recognises the format from its bytes, while saving chooses it
 * from the file name's extension. Both directions exchange only 8-bit sRGB pixels with the
 * wrapper, either grey or BGRA, so saving converts other formats first. The output image is
 * replaced only after decoding has fully succeeded.
 */
#include "Image/ImageUtils.h"

#include "ImageWrapper/ImageWrapperBase.h"
#include "ImageWrapper/ImageWrapperFactory.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
EImageFormat FormatOfExtension(const FString& Extension)
{
    if (StringUtil::EqualsIgnoreCase(Extension, "png")) return EImageFormat::PNG;
    if (StringUtil::EqualsIgnoreCase(Extension, "jpg") || StringUtil::EqualsIgnoreCase(Extension, "jpeg")) return EImageFormat::JPEG;
    return EImageFormat::Invalid;
}

bool EncodeImage(const FImage& Image, EImageFormat Format, int32 Quality, std::vector<uint8>& OutBytes)
{
    // Only G8 is written as grey; other single-channel formats such as G16 go out as BGRA.
    const bool bGrey = Image.Format == ERawImageFormat::G8;
    FImage Eight;
    if (Image.NumSlices != 1 || Image.GetNumPixels() == 0 ||
        !Image.CopyTo(Eight, bGrey ? ERawImageFormat::G8 : ERawImageFormat::BGRA8, EGammaSpace::sRGB))
    {
        return false;
    }
    const std::shared_ptr<IImageWrapper> Wrapper = ImageWrapperFactory::Create(Format);
    if (!Wrapper || !Wrapper->SetRaw(Eight.RawData.data(), int64(Eight.RawData.size()), Eight.SizeX, Eight.SizeY,
                                     bGrey ? ERGBFormat::Gray : ERGBFormat::BGRA, 8))
    {
        return false;
    }
    OutBytes = Wrapper->GetCompressed(Quality);
    return !OutBytes.empty();
}
} // namespace

bool FImageUtils::DecompressImage(const void* CompressedData, int64 CompressedSize, FImage& OutImage)
{
    const std::shared_ptr<IImageWrapper> Wrapper =
        ImageWrapperFactory::Create(ImageWrapperFactory::DetectFormat(CompressedData, CompressedSize));
    if (!Wrapper || !Wrapper->SetCompressed(CompressedData, CompressedSize)) return false;
    const bool bGrey = Wrapper->GetFormat() == ERGBFormat::Gray;
    FImage Decoded;
    // Set by hand instead of through Init, because GetRaw fills the buffer itself.
    Decoded.SizeX = Wrapper->GetWidth();
    Decoded.SizeY = Wrapper->GetHeight();
    Decoded.NumSlices = 1;
    Decoded.Format = bGrey ? ERawImageFormat::G8 : ERawImageFormat::BGRA8;
    Decoded.GammaSpace = EGammaSpace::sRGB;
    // A buffer of any other size would break code that relies on the dimensions to index pixels.
    if (!Wrapper->GetRaw(bGrey ? ERGBFormat::Gray : ERGBFormat::BGRA, 8, Decoded.RawData) ||
        int64(Decoded.RawData.size()) != Decoded.GetImageSizeBytes())
    {
        return false;
    }
    OutImage = std::move(Decoded);
    return true;
}

bool FImageUtils::LoadImage(const TCHAR* Filename, FImage& OutImage)
{
    std::vector<uint8> Bytes;
    if (!Filename || !FFileHelper::LoadFileToArray(Bytes, Filename))
    {
        UE_LOG(LogImageWrapper, Warning, "Cannot read image file %s", Filename ? Filename : "");
        return false;
    }
    return DecompressImage(Bytes.data(), int64(Bytes.size()), OutImage);
}

bool FImageUtils::SaveImageByExtension(const TCHAR* Filename, const FImage& Image, int32 Quality)
{
    // A null name becomes Invalid, so the check below returns before Filename reaches
    // SaveArrayToFile.
    const EImageFormat Format = Filename ? FormatOfExtension(FPaths::GetExtension(Filename)) : EImageFormat::Invalid;
    std::vector<uint8> Bytes;
    if (Format == EImageFormat::Invalid || !EncodeImage(Image, Format, Quality, Bytes))
    {
        UE_LOG(LogImageWrapper, Warning, "Cannot encode image for %s", Filename ? Filename : "");
        return false;
    }
    // Reached only with complete encoded bytes, so a failed encoding leaves an existing file
    // alone.
    return FFileHelper::SaveArrayToFile(Bytes, Filename);
}
