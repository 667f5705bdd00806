#pragma once

// IImageWrapper: one encoder or decoder of a compressed image format. Encoding: SetRaw with the
// pixels, then GetCompressed. Decoding: SetCompressed with the file's bytes (which reads and
// checks the header), then GetRaw in the layout wanted. Compressed input is treated as hostile:
// sizes are checked before anything is allocated, and a damaged file fails without output.

#include "CoreTypes.h"

#include <vector>

/** Compressed image formats, recognised by their content. */
enum class EImageFormat : int8
{
    Invalid = -1,
    PNG = 0,
    JPEG,
};

/** Channel layouts of raw pixels; every channel is BitDepth bits. */
enum class ERGBFormat : int8
{
    Invalid = -1,
    /** Bytes red, green, blue, alpha. */
    RGBA = 0,
    /** Bytes blue, green, red, alpha. */
    BGRA,
    /** One grey byte. */
    Gray,
};

class IImageWrapper
{
public:
    virtual ~IImageWrapper() = default;

    /** Takes raw pixels to encode: Height rows of Width pixels, BytesPerRow apart (0: packed).
        Only 8-bit RGBA, BGRA and Gray are taken. False, with nothing kept, when the layout is not
        supported, a size is not positive or too large, or RawSize is too small for the rows. */
    virtual bool SetRaw(const void* RawData, int64 RawSize, int32 Width, int32 Height, ERGBFormat Format,
                        int32 BitDepth, int32 BytesPerRow = 0) = 0;
    /** Takes a compressed file and reads its header; false, with nothing kept, when it is not a
        readable image of this wrapper's format or its size is beyond the limits. */
    virtual bool SetCompressed(const void* CompressedData, int64 CompressedSize) = 0;

    /** Encodes the pixels given to SetRaw. Quality 1..100 sets JPEG quality (0: 85); PNG is
        lossless and ignores it. Empty when there is nothing to encode or encoding failed. */
    virtual std::vector<uint8> GetCompressed(int32 Quality = 0) = 0;
    /** Decodes the file given to SetCompressed into packed rows of Format (8 bits per channel).
        False, with OutRawData empty, when the data is damaged or the layout is not supported. */
    virtual bool GetRaw(ERGBFormat Format, int32 BitDepth, std::vector<uint8>& OutRawData) = 0;

    /** The size of the image given last (by SetRaw or SetCompressed); 0 without one. */
    virtual int32 GetWidth() const = 0;
    virtual int32 GetHeight() const = 0;
    /** The bits per channel of the image given last, 8 for decoded files. */
    virtual int32 GetBitDepth() const = 0;
    /** The layout of the image given last; for a decoded file Gray when it has neither colour nor
        alpha, else RGBA. */
    virtual ERGBFormat GetFormat() const = 0;
};
