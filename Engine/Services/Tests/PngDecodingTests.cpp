/*
 * Writes PNG files of several colour types, bit depths and interlacing modes into memory with
 * libpng, decodes them with FImageUtils::DecompressImage and compares size, format and pixels.
 * Each FPngFile row carries both what WritePng needs and what the decoder must return, so a new
 * kind of file needs only a new row in the table.
 */
#include "Image/ImageUtils.h"

#include <gtest/gtest.h>

#include <png.h>

#include <vector>

namespace
{
struct FPngFile
{
    const char* Name;
    int32 Width;
    int32 Height;
    int BitDepth;
    int ColorType;
    int Interlace;
    std::vector<uint8> Rows;  // packed as the file stores them (16-bit samples big-endian)
    ERawImageFormat::Type ExpectedFormat;
    std::vector<uint8> ExpectedPixels;
};

// libpng calls this repeatedly with successive pieces of the file, so it appends. The io pointer
// is the vector that WritePng registered.
void AppendToVector(png_structp Png, png_bytep Data, png_size_t Size)
{
    auto* Out = static_cast<std::vector<uint8>*>(png_get_io_ptr(Png));
    Out->insert(Out->end(), Data, Data + Size);
}

// Writes the kinds of PNG that other programs produce (and our writer never does): with libpng's
// full interface, without any gamma chunk.
std::vector<uint8> WritePng(const FPngFile& File)
{
    std::vector<uint8> Out;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    png_set_write_fn(Png, &Out, AppendToVector, nullptr);
    png_set_IHDR(Png, Info, File.Width, File.Height, File.BitDepth, File.ColorType, File.Interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (File.ColorType == PNG_COLOR_TYPE_PALETTE)
    {
        // The palette has to be set before png_write_info, which writes the chunks that precede
        // the image data.
        const png_color Palette[2] = {{10, 20, 30}, {200, 100, 50}};
        png_set_PLTE(Png, Info, Palette, 2);
    }
    png_write_info(Png, Info);
    // The row length is derived rather than stated, so Rows must hold a whole number of equal
    // rows: 60 bytes over 3 rows give 20 each.
    const size_t RowBytes = File.Rows.size() / size_t(File.Height);
    std::vector<png_bytep> RowPointers;
    for (int32 Y = 0; Y < File.Height; ++Y) RowPointers.push_back(const_cast<uint8*>(File.Rows.data()) + Y * RowBytes);
    // png_write_image runs the Adam7 passes itself, so even the interlaced case supplies its rows
    // in plain top-to-bottom order.
    png_write_image(Png, RowPointers.data());
    png_write_end(Png, nullptr);
    png_destroy_write_struct(&Png, &Info);
    return Out;
}

// The step 37 is odd, so values repeat only after 256 bytes. The 60 bytes used here all differ,
// and a misplaced byte cannot go unnoticed.
std::vector<uint8> Sequence(size_t Count)
{
    std::vector<uint8> Bytes(Count);
    for (size_t I = 0; I < Count; ++I) Bytes[I] = uint8(I * 37 + 11);
    return Bytes;
}

std::vector<uint8> RgbaToBgra(std::vector<uint8> Pixels)
{
    for (size_t I = 0; I + 3 < Pixels.size(); I += 4) std::swap(Pixels[I], Pixels[I + 2]);
    return Pixels;
}

TEST(PngDecoding, FilesOfOtherProgramsDecodeToTheirShownValues)
{
    // Samples of 16 bits are scaled, not cut to their high byte: 0xFF00 * 255 / 65535 is about
    // 254, so 0xFE is expected rather than 0xFF. The palette case stores indices 1, 0, so the
    // second entry comes first, in BGRA order.
    const FPngFile Files[] = {
        {"grey with alpha keeps its alpha", 2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, {100, 50, 7, 255},
         ERawImageFormat::BGRA8, {100, 100, 100, 50, 7, 7, 7, 255}},
        {"16-bit colour without gamma is taken as shown", 1, 1, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, {0x80, 0x80, 0xFF, 0xFF, 0, 0},
         ERawImageFormat::BGRA8, {0, 255, 128, 255}},
        {"palette", 2, 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, {1, 0}, ERawImageFormat::BGRA8, {50, 100, 200, 255, 30, 20, 10, 255}},
        {"16-bit grey", 2, 1, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, {0x12, 0x34, 0xFF, 0x00}, ERawImageFormat::G8, {0x12, 0xFE}},
        {"interlaced", 5, 3, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, Sequence(5 * 3 * 4), ERawImageFormat::BGRA8,
         RgbaToBgra(Sequence(5 * 3 * 4))},
    };
    for (const FPngFile& File : Files)
    {
        SCOPED_TRACE(File.Name);
        const std::vector<uint8> Bytes = WritePng(File);
        FImage Decoded;
        ASSERT_TRUE(FImageUtils::DecompressImage(Bytes.data(), int64(Bytes.size()), Decoded));
        EXPECT_EQ(Decoded.SizeX, File.Width);
        EXPECT_EQ(Decoded.SizeY, File.Height);
        EXPECT_EQ(Decoded.Format, File.ExpectedFormat);
        EXPECT_EQ(Decoded.RawData, File.ExpectedPixels);
    }
}
} // namespace
