#pragma once

#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneCore/UnsafeVector.h"

#include <cstdint>

namespace ZV
{

// Inclusive pixel rectangle.
struct ImagePixelRect
{
    std::int32_t MinX = 0;
    std::int32_t MinY = 0;
    std::int32_t MaxX = 0;
    std::int32_t MaxY = 0;

    bool operator==(const ImagePixelRect&) const = default;
};

// One flag byte per square tile of an image, row-major; tile (column j, row i) is
// Flags[j + i * TileColumns] and covers pixels j * TileSize .. (j + 1) * TileSize - 1 (likewise in y).
// The meaning of the bits belongs to the caller.
struct ImageTileMask
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t TileSize = 0;
    std::int32_t TileColumns = 0;
    std::int32_t TileRows = 0;
    unsafe_vector<std::uint8_t> Flags;

    // Covers a width x height image with ceil(width / tileSize) x ceil(height / tileSize) tiles, every
    // flag set to `fill`. Returns false and changes nothing for a tile size below 1 or a negative size.
    bool Initialize(std::int32_t width, std::int32_t height, std::int32_t tileSize, std::uint8_t fill);

    // Row by row from the top, merges each run of adjacent tiles whose flag has any of `bits` into one
    // rectangle, clipped to the image, and passes it to `callback`. Runs of different rows stay apart.
    // The flags are left as they are.
    void EnumerateMarkedRects(FunctionRef<void(const ImagePixelRect&)> callback, std::uint8_t bits) const;
};

} // namespace ZV
