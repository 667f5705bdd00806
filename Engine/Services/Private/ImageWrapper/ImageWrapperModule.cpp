// The "ImageWrapper" module: makes PNG and JPEG wrappers and recognises them by their signature.

#include "ImageWrapper/IImageWrapperModule.h"

#include "ImageWrapper/ImageWrapperFactory.h"
#include "Modules/ModuleManager.h"

const int ImageWrapperModuleLink::Anchor = 0;

namespace
{
class FImageWrapperModule final : public IImageWrapperModule
{
public:
    std::shared_ptr<IImageWrapper> CreateImageWrapper(EImageFormat Format) override
    {
        return ImageWrapperFactory::Create(Format);
    }
    EImageFormat DetectImageFormat(const void* CompressedData, int64 CompressedSize) override
    {
        return ImageWrapperFactory::DetectFormat(CompressedData, CompressedSize);
    }
};
} // namespace

IMPLEMENT_MODULE(FImageWrapperModule, ImageWrapper);
