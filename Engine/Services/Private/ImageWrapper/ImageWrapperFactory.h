#pragma once

// The wrappers behind the "ImageWrapper" module, for code of this library that needs them
// without going through the module manager.

#include "ImageWrapper/IImageWrapper.h"

#include <memory>

namespace ImageWrapperFactory
{
/** A new wrapper for the format; null for Invalid. */
std::shared_ptr<IImageWrapper> Create(EImageFormat Format);
/** The format whose signature the data starts with; Invalid when none matches. */
EImageFormat DetectFormat(const void* CompressedData, int64 CompressedSize);
} // namespace ImageWrapperFactory
