/*
 * Blends the four RGBA8 pixels nearest a position, first along x and then along y, repeating edge
 * pixels where a neighbour would lie outside the image.
 */
#include "ZorvaneCore/ImageSampling.h"

#include <algorithm>
#include <cmath>

namespace ZV
{

bool SampleImageBilinearRGBA8(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              const Vector2d& position, std::uint8_t out[4])
{
    if (pixels == nullptr || out == nullptr || width < 1 || height < 1)
        return false;
    // Negated comparisons so that NaN coordinates fail too.
    if (!(position.x >= 0.0 && position.x <= width && position.y >= 0.0 && position.y <= height))
        return false;

    // Pixel i has its centre at i + 0.5, so x = 2.25 gives px = 1.75, which blends column 1 at
    // weight 0.25 with column 2 at 0.75.
    const double px = position.x - 0.5;
    const double py = position.y - 0.5;
    const double x0 = std::floor(px);
    const double y0 = std::floor(py);
    const double fx = px - x0;
    const double fy = py - y0;
    // At x = 0 the floor is -1, and at x = width the right column would be width, so each side is
    // clamped to a real column.
    const std::int64_t c0 = std::max<std::int64_t>(std::int64_t(x0), 0);
    const std::int64_t c1 = std::min<std::int64_t>(std::int64_t(x0) + 1, width - 1);
    const std::int64_t r0 = std::max<std::int64_t>(std::int64_t(y0), 0);
    const std::int64_t r1 = std::min<std::int64_t>(std::int64_t(y0) + 1, height - 1);

    const std::uint8_t* a = pixels + (r0 * width + c0) * 4;
    const std::uint8_t* b = pixels + (r0 * width + c1) * 4;
    const std::uint8_t* c = pixels + (r1 * width + c0) * 4;
    const std::uint8_t* d = pixels + (r1 * width + c1) * 4;
    for (int channel = 0; channel < 4; ++channel)
    {
        const double top = b[channel] * fx + a[channel] * (1.0 - fx);
        const double bottom = d[channel] * fx + c[channel] * (1.0 - fx);
        // The cast drops the fraction, so 127.9 becomes 127.
        out[channel] = std::uint8_t(top * (1.0 - fy) + bottom * fy);
    }
    return true;
}

} // namespace ZV
