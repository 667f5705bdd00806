/*
 * Keeps one flag byte per tile, row by row, and reports horizontal runs of tiles that have any of
 * the wanted bits as inclusive pixel rectangles clipped to the image.
 */
#include "ZorvaneCore/ImageTileMask.h"

#include <algorithm>

namespace ZV
{

bool ImageTileMask::Initialize(std::int32_t width, std::int32_t height, std::int32_t tileSize, std::uint8_t fill)
{
    if (tileSize < 1 || width < 0 || height < 0)
        return false;
    Width = width;
    Height = height;
    TileSize = tileSize;
    // Rounds up so that a partial tile at the edge gets a flag: width 100 with tiles of 32 gives
    // 131 / 32 = 4 columns.
    TileColumns = std::int32_t((std::int64_t(width) + tileSize - 1) / tileSize);
    TileRows = std::int32_t((std::int64_t(height) + tileSize - 1) / tileSize);
    Flags.assign(std::size_t(TileColumns) * std::size_t(TileRows), fill);
    return true;
}

void ImageTileMask::EnumerateMarkedRects(FunctionRef<void(const ImagePixelRect&)> callback, std::uint8_t bits) const
{
    const auto emitRun = [&](std::int32_t row, std::int32_t firstColumn, std::int32_t endColumn) {
        ImagePixelRect rect;
        rect.MinX = std::int32_t(std::int64_t(firstColumn) * TileSize);
        rect.MinY = std::int32_t(std::int64_t(row) * TileSize);
        // Max is inclusive: with tiles of 32 and width 100, first column 2 and end column 4 give
        // 64 to min(127, 99) = 99.
        rect.MaxX = std::int32_t(std::min<std::int64_t>(std::int64_t(endColumn) * TileSize - 1, Width - 1));
        rect.MaxY = std::int32_t(std::min<std::int64_t>((std::int64_t(row) + 1) * TileSize - 1, Height - 1));
        callback(rect);
    };
    for (std::int32_t row = 0; row < TileRows; ++row)
    {
        const std::uint8_t* rowFlags = Flags.data() + std::size_t(row) * std::size_t(TileColumns);
        std::int32_t runStart = -1;
        for (std::int32_t column = 0; column < TileColumns; ++column)
        {
            const bool marked = (rowFlags[column] & bits) != 0;
            if (marked && runStart < 0)
                runStart = column;
            else if (!marked && runStart >= 0)
            {
                emitRun(row, runStart, column);
                runStart = -1;
            }
        }
        // A run still open at the row's end has no unmarked tile to close it; runs never continue
        // into the next row.
        if (runStart >= 0)
            emitRun(row, runStart, TileColumns);
    }
}

} // namespace ZV
