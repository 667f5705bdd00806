#pragma once

// The bilinear sample of a stamp image (8-bit BGRA) at stamp coordinates, as the stamp write takes
// it a million times a stamp: SampleImageRGBA8's bilinear branch step for step, every channel with
// the same double-precision operations in the same order, so the bytes agree with it exactly. The
// four channels run two at a time in SSE2 lanes, each lane's arithmetic the scalar one.

#include "CoreMinimal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace QK::StampSample
{
/** The four pixels around a sample point, and the point's fractions between them. */
struct FFootprint
{
    const uint8* A; // row 0, column 0
    const uint8* B; // row 0, column 1
    const uint8* C; // row 1, column 0
    const uint8* D; // row 1, column 1
    double FX;
    double FY;
};

inline FFootprint Footprint(const uint8* Pixels, int32 Width, int32 Height, const FVector2f& UV)
{
    const double PX = double(Width) * double(UV.X) - 0.5;
    const double PY = double(Height) * double(UV.Y) - 0.5;
    const double X0 = std::floor(PX), Y0 = std::floor(PY);
    const int64 C0 = std::max<int64>(int64(X0), 0), C1 = std::min<int64>(int64(X0) + 1, Width - 1);
    const int64 R0 = std::max<int64>(int64(Y0), 0), R1 = std::min<int64>(int64(Y0) + 1, Height - 1);
    return {Pixels + (R0 * Width + C0) * 4, Pixels + (R0 * Width + C1) * 4, Pixels + (R1 * Width + C0) * 4,
            Pixels + (R1 * Width + C1) * 4, PX - X0, PY - Y0};
}

inline uint8 Channel(const FFootprint& F, int32 Index)
{
    const double Top = F.B[Index] * F.FX + F.A[Index] * (1.0 - F.FX);
    const double Bottom = F.D[Index] * F.FX + F.C[Index] * (1.0 - F.FX);
    return uint8(Top * (1.0 - F.FY) + Bottom * F.FY);
}

#if defined(__SSE2__)
/** A pixel's four bytes as doubles: channels 0 and 1 in Low, 2 and 3 in High. */
inline void Widen(const uint8* Pixel, __m128d& Low, __m128d& High)
{
    int32 Bits;
    std::memcpy(&Bits, Pixel, 4);
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(Bits), Zero), Zero);
    Low = _mm_cvtepi32_pd(Words);
    High = _mm_cvtepi32_pd(_mm_shuffle_epi32(Words, 0xEE));
}

/** Top x (1 - FY) + Bottom x FY for two channels, Top and Bottom mixed across by FX. */
inline __m128i MixLanes(__m128d A, __m128d B, __m128d C, __m128d D, const FFootprint& F)
{
    const __m128d FX = _mm_set1_pd(F.FX), GX = _mm_set1_pd(1.0 - F.FX);
    const __m128d FY = _mm_set1_pd(F.FY), GY = _mm_set1_pd(1.0 - F.FY);
    const __m128d Top = _mm_add_pd(_mm_mul_pd(B, FX), _mm_mul_pd(A, GX));
    const __m128d Bottom = _mm_add_pd(_mm_mul_pd(D, FX), _mm_mul_pd(C, GX));
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(Top, GY), _mm_mul_pd(Bottom, FY)));
}
#endif

/** The sample packed blue, green, red, alpha from the lowest byte up. */
inline uint32 Bilinear(const uint8* Pixels, int32 Width, int32 Height, const FVector2f& UV)
{
    const FFootprint F = Footprint(Pixels, Width, Height, UV);
#if defined(__SSE2__)
    __m128d AL, AH, BL, BH, CL, CH, DL, DH;
    Widen(F.A, AL, AH);
    Widen(F.B, BL, BH);
    Widen(F.C, CL, CH);
    Widen(F.D, DL, DH);
    // Truncation toward zero of values in [0, 255], then packing without saturation taking effect:
    // the bytes the scalar casts give.
    const __m128i Ints = _mm_unpacklo_epi64(MixLanes(AL, BL, CL, DL, F), MixLanes(AH, BH, CH, DH, F));
    const __m128i Words = _mm_packs_epi32(Ints, Ints);
    return uint32(_mm_cvtsi128_si32(_mm_packus_epi16(Words, Words)));
#else
    uint32 Packed = 0;
    for (int32 Index = 0; Index < 4; ++Index)
        Packed |= uint32(Channel(F, Index)) << (8 * Index);
    return Packed;
#endif
}
} // namespace QK::StampSample
