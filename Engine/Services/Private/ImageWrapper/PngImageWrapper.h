#pragma once

// FPngImageWrapper: PNG through libpng's simplified interface, whose own error handling keeps
// libpng's long jumps inside libpng.

#include "ImageWrapper/ImageWrapperBase.h"

class FPngImageWrapper final : public FImageWrapperBase
{
public:
    /** Checks the signature and the header, including that the file is large enough to hold the
        pixels it claims (deflate shrinks data at most about 1032 times). */
    bool SetCompressed(const void* CompressedData, int64 CompressedSize) override;
    /** Lossless; Quality is ignored. */
    std::vector<uint8> GetCompressed(int32 Quality = 0) override;
    bool GetRaw(ERGBFormat OutFormat, int32 OutBitDepth, std::vector<uint8>& OutRawData) override;

    /** True when the data starts with the PNG signature. */
    static bool HasSignature(const void* Data, int64 Size);
};
