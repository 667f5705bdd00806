// PNG data addresses of request images and decoding of result images, through the engine's
// image wrappers. Both run on the thread pool (or, for an inline result, the game thread).

#include "FalAIRequestState.h"

#include "ImageWrapper/IImageWrapperModule.h"
#include "Misc/Base64.h"
#include "Modules/ModuleManager.h"

#include <limits>

// Converts images to PNG data addresses and turns received bytes back into images. Both directions
// go through the ImageWrapper module with 8-bit BGRA in sRGB as the common layout. Failure is
// reported by return value, an empty string or false, so callers have to test it.
DECLARE_LOG_CATEGORY_EXTERN(LogFalAI, Log, All);

namespace FalAIImages
{
FString EncodePngDataAddress(const FImage& Image)
{
    if (Image.SizeX < 1 || Image.SizeY < 1)
        return FString();
    FImage BGRA;
    // SetRaw below is told BGRA with 8 bits, so the pixels must be brought into that layout first.
    if (!Image.CopyTo(BGRA, ERawImageFormat::BGRA8, EGammaSpace::sRGB))
        return FString();
    IImageWrapperModule& Wrappers = FModuleManager::Get().LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"));
    std::shared_ptr<IImageWrapper> Png = Wrappers.CreateImageWrapper(EImageFormat::PNG);
    if (!Png || !Png->SetRaw(BGRA.RawData.data(), int64(BGRA.RawData.size()), BGRA.SizeX, BGRA.SizeY, ERGBFormat::BGRA, 8))
        return FString();
    const std::vector<uint8> Encoded = Png->GetCompressed(100);
    if (Encoded.empty())
        return FString();
    // Checked before encoding, as Base64 adds about a third to the size.
    if (Encoded.size() > size_t(std::numeric_limits<int32>::max()))
    {
        UE_LOG(LogFalAI, Error, "Encoded PNG too large for upload (%lld bytes)", (long long)Encoded.size());
        return FString();
    }
    return "data:image/png;base64," + FBase64::Encode(Encoded);
}

bool DecodeImage(const std::vector<uint8>& Bytes, FImage& Out)
{
    if (Bytes.empty())
        return false;
    IImageWrapperModule& Wrappers = FModuleManager::Get().LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"));
    // The format comes from the bytes themselves, not from an address or a declared type.
    const EImageFormat Format = Wrappers.DetectImageFormat(Bytes.data(), int64(Bytes.size()));
    std::shared_ptr<IImageWrapper> Wrapper = Format == EImageFormat::Invalid ? nullptr : Wrappers.CreateImageWrapper(Format);
    std::vector<uint8> Raw;
    if (!Wrapper || !Wrapper->SetCompressed(Bytes.data(), int64(Bytes.size())) || !Wrapper->GetRaw(ERGBFormat::BGRA, 8, Raw))
        return false;
    FImage Image;
    // The decoded buffer must match the image's dimensions exactly, four bytes per pixel (2 x 2
    // needs 16), before it replaces RawData. Out is written only after this, so a failure leaves
    // it unchanged.
    if (!Image.Init(Wrapper->GetWidth(), Wrapper->GetHeight(), ERawImageFormat::BGRA8, EGammaSpace::sRGB) ||
        int64(Raw.size()) != Image.GetImageSizeBytes())
        return false;
    Image.RawData = std::move(Raw);
    Out = std::move(Image);
    return true;
}
} // namespace FalAIImages
