#pragma once

// IImageWrapperModule: the engine module "ImageWrapper", which makes image wrappers and tells
// compressed formats apart by their content. Reach it through the module manager:
//     FModuleManager::Get().LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"))

#include "ImageWrapper/IImageWrapper.h"
#include "Modules/ModuleInterface.h"

#include <memory>

class IImageWrapperModule : public IModuleInterface
{
public:
    /** A new wrapper for the format; null for Invalid. */
    virtual std::shared_ptr<IImageWrapper> CreateImageWrapper(EImageFormat Format) = 0;
    /** The format whose signature the data starts with; Invalid when none matches. */
    virtual EImageFormat DetectImageFormat(const void* CompressedData, int64 CompressedSize) = 0;
};

// The module registers itself from its own object file; this reference makes every program that
// includes this header link that file, and so the registration, in from the static library.
namespace ImageWrapperModuleLink
{
extern const int Anchor;
[[gnu::used]] static const int* const AnchorReference = &Anchor;
} // namespace ImageWrapperModuleLink
