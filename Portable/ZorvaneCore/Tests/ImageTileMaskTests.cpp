/*
 * Checks a grid of flag bytes laid over an image, one per square tile, and the pixel rectangles
 * that are reported for marked tiles. Rectangle bounds are inclusive. Neighbouring marked tiles in
 * a row are joined, but rows are kept apart.
 */
#include "ZorvaneCore/ImageTileMask.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Keeps the order of the callbacks, so comparing the vectors also checks that rectangles arrive
// row by row and from left to right.
std::vector<ZV::ImagePixelRect> Rects(const ZV::ImageTileMask& mask, std::uint8_t bits)
{
    std::vector<ZV::ImagePixelRect> rects;
    mask.EnumerateMarkedRects([&](const ZV::ImagePixelRect& r) { rects.push_back(r); }, bits);
    return rects;
}

TEST(ImageTileMaskTest, InitializeSizesTheTileGrid)
{
    ZV::ImageTileMask mask;
    // Partial tiles count: 100 / 32 rounds up to 4 columns and 60 / 32 to 2 rows.
    ASSERT_TRUE(mask.Initialize(100, 60, 32, 7));
    EXPECT_EQ(mask.TileColumns, 4);
    EXPECT_EQ(mask.TileRows, 2);
    ASSERT_EQ(mask.Flags.size(), 8u);
    for (std::uint8_t flag : mask.Flags)
        EXPECT_EQ(flag, 7);
    ASSERT_TRUE(mask.Initialize(64, 64, 64, 0));
    EXPECT_EQ(mask.Flags.size(), 1u);
    EXPECT_FALSE(mask.Initialize(64, 64, 0, 0));
    EXPECT_EQ(mask.TileSize, 64) << "a refused call changes nothing";
}

TEST(ImageTileMaskTest, RunsMergeWithinRowsAndClipToTheImage)
{
    ZV::ImageTileMask mask;
    ASSERT_TRUE(mask.Initialize(100, 60, 32, 0));
    mask.Flags[0] = mask.Flags[1] = mask.Flags[3] = 255;
    // Tiles 0 and 1 join into x 0..63. Tile 3 would span 96..127 but is cut at the last column,
    // 99.
    EXPECT_EQ(Rects(mask, 255), (std::vector<ZV::ImagePixelRect>{{0, 0, 63, 31}, {96, 0, 99, 31}}));

    // The same columns marked in the second row give separate rectangles; bits select flags.
    mask.Flags[4] = 1;
    mask.Flags[5] = 2;
    mask.Flags[6] = 3;
    mask.Flags[7] = 4;
    EXPECT_EQ(Rects(mask, 2), (std::vector<ZV::ImagePixelRect>{{0, 0, 63, 31}, {96, 0, 99, 31}, {32, 32, 95, 59}}));
    // A tile is marked if it shares a bit with the mask, so the different flags 1, 2, 3 and 4
    // still form one run.
    EXPECT_EQ(Rects(mask, 0x07), (std::vector<ZV::ImagePixelRect>{{0, 0, 63, 31}, {96, 0, 99, 31}, {0, 32, 99, 59}}));
    EXPECT_EQ(Rects(mask, 0x08), (std::vector<ZV::ImagePixelRect>{{0, 0, 63, 31}, {96, 0, 99, 31}}));
    EXPECT_EQ(mask.Flags[4], 1) << "flags are left alone";
}

} // namespace
