// FLinearColor: linear RGBA in floats. FColor: 8-bit colour stored in memory as B, G, R, A
// (the byte order of BGRA8 images), usually sRGB-encoded.
#pragma once

#include "Containers/String.h"
#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector4.h"

#include <cstdint>
#include <string>

struct FColor;

struct FLinearColor
{
    float R = 0;
    float G = 0;
    float B = 0;
    float A = 0;

    constexpr FLinearColor() = default;
    constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.0f) : R(InR), G(InG), B(InB), A(InA) {}
    constexpr explicit FLinearColor(EForceInit) {}
    // RGB from a vector, alpha 1.
    constexpr explicit FLinearColor(const FVector3f& V) : R(V.X), G(V.Y), B(V.Z), A(1) {}
    explicit FLinearColor(const FVector& V) : R(float(V.X)), G(float(V.Y)), B(float(V.Z)), A(1) {}
    constexpr explicit FLinearColor(const FVector4f& V) : R(V.X), G(V.Y), B(V.Z), A(V.W) {}
    explicit FLinearColor(const FVector4& V) : R(float(V.X)), G(float(V.Y)), B(float(V.Z)), A(float(V.W)) {}
    // Decodes an sRGB-encoded FColor (alpha is linear in both).
    FLinearColor(const FColor& Color);

    static const FLinearColor White;
    static const FLinearColor Gray;
    static const FLinearColor Black;
    static const FLinearColor Transparent;
    static const FLinearColor Red;
    static const FLinearColor Green;
    static const FLinearColor Blue;
    static const FLinearColor Yellow;

    float& Component(int Index) { return Index == 0 ? R : (Index == 1 ? G : (Index == 2 ? B : A)); }
    float Component(int Index) const { return Index == 0 ? R : (Index == 1 ? G : (Index == 2 ? B : A)); }

    constexpr FLinearColor operator+(const FLinearColor& C) const { return {R + C.R, G + C.G, B + C.B, A + C.A}; }
    constexpr FLinearColor operator-(const FLinearColor& C) const { return {R - C.R, G - C.G, B - C.B, A - C.A}; }
    constexpr FLinearColor operator*(const FLinearColor& C) const { return {R * C.R, G * C.G, B * C.B, A * C.A}; }
    constexpr FLinearColor operator*(float S) const { return {R * S, G * S, B * S, A * S}; }
    constexpr FLinearColor operator/(float S) const { return {R / S, G / S, B / S, A / S}; }
    FLinearColor& operator+=(const FLinearColor& C) { R += C.R; G += C.G; B += C.B; A += C.A; return *this; }
    FLinearColor& operator*=(float S) { R *= S; G *= S; B *= S; A *= S; return *this; }
    constexpr bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
    constexpr bool operator!=(const FLinearColor& C) const { return !(*this == C); }
    bool Equals(const FLinearColor& C, float Tolerance = UE_KINDA_SMALL_NUMBER) const
    {
        return FMath::Abs(R - C.R) <= Tolerance && FMath::Abs(G - C.G) <= Tolerance && FMath::Abs(B - C.B) <= Tolerance && FMath::Abs(A - C.A) <= Tolerance;
    }

    FLinearColor GetClamped(float Min = 0.0f, float Max = 1.0f) const
    {
        return {FMath::Clamp(R, Min, Max), FMath::Clamp(G, Min, Max), FMath::Clamp(B, Min, Max), FMath::Clamp(A, Min, Max)};
    }
    FLinearColor CopyWithNewOpacity(float NewOpacity) const { return {R, G, B, NewOpacity}; }
    float GetMax() const { return FMath::Max(FMath::Max(R, G), FMath::Max(B, A)); }
    float GetMin() const { return FMath::Min(FMath::Min(R, G), FMath::Min(B, A)); }
    // Rec. 709 luminance of the linear RGB.
    float GetLuminance() const { return R * 0.2126f + G * 0.7152f + B * 0.0722f; }
    static FLinearColor LerpUsingHSV(const FLinearColor& From, const FLinearColor& To, float Progress);
    static FLinearColor Lerp(const FLinearColor& A, const FLinearColor& B, float Alpha) { return A + (B - A) * Alpha; }

    // Encodes to 8 bits: sRGB-encoded when bSRGB, else each channel scaled by 255. Channels are clamped to [0, 1].
    FColor ToFColor(bool bSRGB) const;
    FColor ToFColorSRGB() const;
    // Each channel clamped to [0, 1] and scaled by 255 with rounding; no encoding.
    FColor QuantizeRound() const;
    // Each channel clamped to [0, 1] and scaled by 255 with truncation; no encoding.
    FColor Quantize() const;
    // Linear RGB to (hue degrees, saturation, value) in R, G, B; alpha kept.
    FLinearColor LinearRGBToHSV() const;
    // (hue degrees, saturation, value) in R, G, B to linear RGB; alpha kept.
    FLinearColor HSVToLinearRGB() const;
    // Decodes an sRGB-encoded colour.
    static FLinearColor FromSRGBColor(const FColor& Color);
    static FLinearColor MakeFromHSV8(uint8_t H, uint8_t S, uint8_t V);
    static FLinearColor MakeRandomColor();
    // Decoding of one sRGB channel in [0, 1] and its inverse.
    static float SRGBToLinear(float C);
    static float LinearToSRGB(float C);

    FVector3f ToVector3f() const { return FVector3f(R, G, B); }
    FVector4f ToVector4f() const { return FVector4f(R, G, B, A); }
    FString ToString() const;
};

constexpr FLinearColor operator*(float S, const FLinearColor& C) { return C * S; }

struct FColor
{
    // Memory order B, G, R, A.
    uint8_t B = 0;
    uint8_t G = 0;
    uint8_t R = 0;
    uint8_t A = 0;

    constexpr FColor() = default;
    constexpr FColor(uint8_t InR, uint8_t InG, uint8_t InB, uint8_t InA = 255) : B(InB), G(InG), R(InR), A(InA) {}
    constexpr explicit FColor(EForceInit) {}
    // From 0xAARRGGBB.
    constexpr explicit FColor(uint32_t InColor)
        : B(uint8_t(InColor & 0xFF)), G(uint8_t((InColor >> 8) & 0xFF)), R(uint8_t((InColor >> 16) & 0xFF)), A(uint8_t(InColor >> 24))
    {
    }

    static const FColor White;
    static const FColor Black;
    static const FColor Transparent;
    static const FColor Red;
    static const FColor Green;
    static const FColor Blue;
    static const FColor Yellow;
    static const FColor Cyan;
    static const FColor Magenta;
    static const FColor Orange;
    static const FColor Purple;
    static const FColor Turquoise;
    static const FColor Silver;
    static const FColor Emerald;

    constexpr bool operator==(const FColor& C) const { return B == C.B && G == C.G && R == C.R && A == C.A; }
    constexpr bool operator!=(const FColor& C) const { return !(*this == C); }
    // 0xAARRGGBB.
    constexpr uint32_t ToPackedARGB() const { return (uint32_t(A) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | uint32_t(B); }
    constexpr uint32_t ToPackedABGR() const { return (uint32_t(A) << 24) | (uint32_t(B) << 16) | (uint32_t(G) << 8) | uint32_t(R); }
    constexpr uint32_t ToPackedRGBA() const { return (uint32_t(R) << 24) | (uint32_t(G) << 16) | (uint32_t(B) << 8) | uint32_t(A); }
    constexpr uint32_t DWColor() const { return ToPackedARGB(); }
    constexpr FColor WithAlpha(uint8_t Alpha) const { return FColor(R, G, B, Alpha); }
    // Each byte divided by 255, without sRGB decoding.
    FLinearColor ReinterpretAsLinear() const { return FLinearColor(R / 255.0f, G / 255.0f, B / 255.0f, A / 255.0f); }
    static FColor MakeRandomColor();
    FString ToHex() const;
    FString ToString() const;
};

inline uint32_t GetTypeHash(const FColor& C) { return C.ToPackedARGB(); }
