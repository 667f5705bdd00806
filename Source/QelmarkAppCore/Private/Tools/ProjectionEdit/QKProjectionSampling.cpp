// The projection edit tool's bilinear samplers.

#include "Tools/ProjectionEdit/QKProjectionSampling.h"

#include "ZorvaneCore/SRGBColor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Reads a colour at a fractional position in an 8-bit BGRA image. The neighbouring pixels are
// decoded to linear light before blending, because averaging sRGB codes would give too dark a mix.
// Both public samplers answer unusable input with transparent black and share BlendArea; one
// returns the linear colour, the other encodes it back to bytes.
ZV::Vector4f DecodePixel(const uint8* Pixel)
{
    return ZV::SRGBToLinear(Pixel[2], Pixel[1], Pixel[0], Pixel[3]);
}

ZV::Vector4f Lerp(const ZV::Vector4f& A, const ZV::Vector4f& B, float T)
{
    return {A.x + (B.x - A.x) * T, A.y + (B.y - A.y) * T, A.z + (B.z - A.z) * T, A.w + (B.w - A.w) * T};
}

// The four neighbours of (U, V) in a Width x Height area, blended along x first, then along y.
ZV::Vector4f BlendArea(const uint8* BGRA, int32 RowLength, int32 OffsetX, int32 OffsetY, int32 Width, int32 Height, float U,
                       float V)
{
    // Pixel centres lie at half positions: with width 4, U = 0.5 gives X = 1.5, an even blend of
    // columns 1 and 2.
    const double X = double(Width) * U - 0.5;
    const double Y = double(Height) * V - 0.5;
    const double X0 = std::floor(X);
    const double Y0 = std::floor(Y);
    const float FX = float(X - X0);
    const float FY = float(Y - Y0);
    // Clamps while still in double, so a far-off coordinate cannot overflow the integer
    // conversion.
    const auto ClampTo = [](double Value, int32 Size) { return int32(std::clamp(Value, 0.0, double(Size - 1))); };
    // The offset is added after clamping, so pixels outside the area never bleed in. At U = 0 both
    // columns are the area's first.
    const int32 Columns[2] = {ClampTo(X0, Width) + OffsetX, ClampTo(X0 + 1, Width) + OffsetX};
    const int32 Rows[2] = {ClampTo(Y0, Height) + OffsetY, ClampTo(Y0 + 1, Height) + OffsetY};
    const auto At = [&](int32 Row, int32 Column) {
        return DecodePixel(BGRA + (size_t(Row) * size_t(RowLength) + size_t(Column)) * 4);
    };
    const ZV::Vector4f Top = Lerp(At(Rows[0], Columns[0]), At(Rows[0], Columns[1]), FX);
    const ZV::Vector4f Bottom = Lerp(At(Rows[1], Columns[0]), At(Rows[1], Columns[1]), FX);
    return Lerp(Top, Bottom, FY);
}
} // namespace

FLinearColor QK::SampleImageRectBilinear(const uint8* BGRA, int32 RowLength, int32 OffsetX, int32 OffsetY, int32 Width,
                                         int32 Height, float U, float V)
{
    // A size below 1 would also hand std::clamp an upper bound below its lower one.
    if (!BGRA || Width < 1 || Height < 1 || !std::isfinite(U) || !std::isfinite(V))
        return FLinearColor(0, 0, 0, 0);
    const ZV::Vector4f C = BlendArea(BGRA, RowLength, OffsetX, OffsetY, Width, Height, U, V);
    return FLinearColor(C.x, C.y, C.z, C.w);
}

FColor QK::SampleTextureBilinearSRGB(const uint8* BGRA, int32 Width, int32 Height, float U, float V)
{
    if (!BGRA || Width < 1 || Height < 1 || !std::isfinite(U) || !std::isfinite(V))
        return FColor(0, 0, 0, 0);
    const ZV::Vector4f C = BlendArea(BGRA, Width, 0, 0, Width, Height, U, V);
    // Alpha carries no sRGB curve, so it is only scaled and rounded: 0.5 becomes 128.
    const uint8 Alpha = uint8(std::lround(std::clamp(C.w, 0.0f, 1.0f) * 255.0f));
    return FColor(ZV::LinearToSRGB8(C.x), ZV::LinearToSRGB8(C.y), ZV::LinearToSRGB8(C.z), Alpha);
}
