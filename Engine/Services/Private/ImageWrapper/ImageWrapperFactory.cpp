/*
 * Picks the codec class for a format and finds the format of unknown bytes by asking each codec
 * for its signature.
 */
#include "ImageWrapper/ImageWrapperFactory.h"

#include "ImageWrapper/JpegImageWrapper.h"
#include "ImageWrapper/PngImageWrapper.h"

namespace ImageWrapperFactory
{
std::shared_ptr<IImageWrapper> Create(EImageFormat Format)
{
    switch (Format)
    {
    case EImageFormat::PNG: return std::make_shared<FPngImageWrapper>();
    case EImageFormat::JPEG: return std::make_shared<FJpegImageWrapper>();
    case EImageFormat::Invalid: break;
    }
    return nullptr;
}

EImageFormat DetectFormat(const void* CompressedData, int64 CompressedSize)
{
    // Both checks test for null and for the size before they read, so null or very short data ends
    // up as Invalid.
    if (FPngImageWrapper::HasSignature(CompressedData, CompressedSize)) return EImageFormat::PNG;
    if (FJpegImageWrapper::HasSignature(CompressedData, CompressedSize)) return EImageFormat::JPEG;
    return EImageFormat::Invalid;
}
} // namespace ImageWrapperFactory
