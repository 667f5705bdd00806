#pragma once

// FJpegImageWrapper: JPEG through libjpeg. libjpeg reports errors by a long jump; every call into
// it happens in a function that holds only plain C state, so the jump never skips a destructor.

#include "ImageWrapper/ImageWrapperBase.h"

class FJpegImageWrapper final : public FImageWrapperBase
{
public:
    /** Reads and checks the header; grey and colour (YCbCr or RGB) files of 8-bit precision are
        taken, CMYK files are refused. */
    bool SetCompressed(const void* CompressedData, int64 CompressedSize) override;
    /** Alpha is dropped (JPEG has none). Quality 1..100, 0 for 85. */
    std::vector<uint8> GetCompressed(int32 Quality = 0) override;
    /** Damaged data (a cut-off file, broken entropy-coded data) fails rather than giving an image
        with filler rows; an alpha channel comes out opaque. */
    bool GetRaw(ERGBFormat OutFormat, int32 OutBitDepth, std::vector<uint8>& OutRawData) override;

    /** True when the data starts with a JPEG start-of-image marker. */
    static bool HasSignature(const void* Data, int64 Size);
};
