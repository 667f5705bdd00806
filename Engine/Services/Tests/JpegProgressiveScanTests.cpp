/*
 * Encodes a small progressive JPEG in memory with libjpeg, using a scan script of extreme length,
 * and checks that FImageUtils::DecompressImage refuses it and leaves the destination image alone.
 */
#include "Image/ImageUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace
{
// A valid progressive JPEG whose every AC coefficient of every component gets its own scan,
// refined twice: 569 scans, each of which a decoder must run over the whole image.
std::vector<uint8> EncodeWithManyScans(int Size)
{
    std::vector<jpeg_scan_info> Scans;
    // The fields are component count, component indices, first and last coefficient, then the
    // previous and current bit position. The DC terms take two interleaved scans, and the loops
    // add 3 * 63 * 3 more, which makes 569.
    Scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 1});
    Scans.push_back({3, {0, 1, 2, 0}, 0, 0, 1, 0});
    for (int Component = 0; Component < 3; ++Component)
        for (int Coefficient = 1; Coefficient < 64; ++Coefficient)
            for (const auto& [High, Low] : {std::pair{0, 2}, {2, 1}, {1, 0}})
                Scans.push_back({1, {Component, 0, 0, 0}, Coefficient, Coefficient, High, Low});

    jpeg_compress_struct Info;
    jpeg_error_mgr Errors;
    Info.err = jpeg_std_error(&Errors);
    jpeg_create_compress(&Info);
    unsigned char* Buffer = nullptr;
    unsigned long BufferSize = 0;
    jpeg_mem_dest(&Info, &Buffer, &BufferSize);
    Info.image_width = Info.image_height = JDIMENSION(Size);
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&Info);
    // This has to follow jpeg_set_defaults, which clears the scan script. libjpeg keeps the
    // pointer, so Scans must outlive the compression.
    Info.scan_info = Scans.data();
    Info.num_scans = int(Scans.size());
    jpeg_start_compress(&Info, TRUE);
    std::vector<uint8> Row(size_t(Size) * 3);
    for (int Y = 0; Y < Size; ++Y)
    {
        for (size_t X = 0; X < Row.size(); ++X) Row[X] = uint8(X * 5 + Y * 3);
        JSAMPROW RowPointer = Row.data();
        jpeg_write_scanlines(&Info, &RowPointer, 1);
    }
    jpeg_finish_compress(&Info);
    // Buffer and BufferSize are final only after jpeg_finish_compress. The memory belongs to the
    // caller, so it is copied here and freed separately from the compressor.
    std::vector<uint8> Bytes(Buffer, Buffer + BufferSize);
    jpeg_destroy_compress(&Info);
    std::free(Buffer);
    return Bytes;
}

TEST(JpegProgressiveScans, AFileWithHundredsOfScansIsRefused)
{
    const std::vector<uint8> Jpeg = EncodeWithManyScans(16);
    FImage Decoded(1, 1, ERawImageFormat::G8);
    EXPECT_FALSE(FImageUtils::DecompressImage(Jpeg.data(), int64(Jpeg.size()), Decoded));
    EXPECT_EQ(Decoded.SizeX, 1) << "the image is left as it was";
}
} // namespace
