/*
 * Converts colours between linear floats and 8-bit channels, and between RGB and HSV. Bytes are
 * decoded from sRGB through a table, while the way back computes the curve and rounds. Alpha is a
 * plain fraction in both directions and does not pass through the curve. HSV values travel in the
 * same float type, with hue in degrees in R, saturation in G and value in B, so the caller must
 * keep track of which form a colour is in. Blending and the random and byte-based makers go
 * through HSV and return linear RGB.
 */
#include "Math/Color.h"

#include <array>
#include <cstdio>

namespace
{
// Decoded value of every sRGB byte, built once (IEC 61966-2-1 curve).
const std::array<float, 256>& SRGBDecodeTable()
{
    // A function-local static is ready on first use, even when a colour is converted during
    // another file's static initialisation.
    static const std::array<float, 256> Table = [] {
        std::array<float, 256> T{};
        for (int I = 0; I < 256; ++I) T[I] = FLinearColor::SRGBToLinear(float(I) / 255.0f);
        return T;
    }();
    return Table;
}

// Rounds half up, then clamps: 0.5 gives 127.5 + 0.5 = 128, and an overbright 2.0 gives 510, which
// becomes 255.
uint8_t ToByteRounded(float C) { return uint8_t(FMath::Clamp(int(std::floor(C * 255.0f + 0.5f)), 0, 255)); }
} // namespace

const FLinearColor FLinearColor::White(1, 1, 1, 1);
const FLinearColor FLinearColor::Gray(0.5f, 0.5f, 0.5f, 1);
const FLinearColor FLinearColor::Black(0, 0, 0, 1);
const FLinearColor FLinearColor::Transparent(0, 0, 0, 0);
const FLinearColor FLinearColor::Red(1, 0, 0, 1);
const FLinearColor FLinearColor::Green(0, 1, 0, 1);
const FLinearColor FLinearColor::Blue(0, 0, 1, 1);
const FLinearColor FLinearColor::Yellow(1, 1, 0, 1);

const FColor FColor::White(255, 255, 255);
const FColor FColor::Black(0, 0, 0);
const FColor FColor::Transparent(0, 0, 0, 0);
const FColor FColor::Red(255, 0, 0);
const FColor FColor::Green(0, 255, 0);
const FColor FColor::Blue(0, 0, 255);
const FColor FColor::Yellow(255, 255, 0);
const FColor FColor::Cyan(0, 255, 255);
const FColor FColor::Magenta(255, 0, 255);
const FColor FColor::Orange(243, 156, 18);
const FColor FColor::Purple(169, 7, 228);
const FColor FColor::Turquoise(26, 188, 156);
const FColor FColor::Silver(189, 195, 199);
const FColor FColor::Emerald(46, 204, 113);

float FLinearColor::SRGBToLinear(float C)
{
    // The curve is a straight line near black and a power function above it; the threshold is
    // where the two pieces meet.
    return C <= 0.04045f ? C / 12.92f : std::pow((C + 0.055f) / 1.055f, 2.4f);
}

float FLinearColor::LinearToSRGB(float C)
{
    // Clamping comes first, so values above 1 saturate and negative ones never reach pow. For
    // example, linear 0.5 encodes to about 0.735, which is byte 188.
    C = FMath::Clamp(C, 0.0f, 1.0f);
    return C <= 0.0031308f ? C * 12.92f : 1.055f * std::pow(C, 1.0f / 2.4f) - 0.055f;
}

FLinearColor::FLinearColor(const FColor& Color) : FLinearColor(FromSRGBColor(Color)) {}

FLinearColor FLinearColor::FromSRGBColor(const FColor& Color)
{
    const auto& Table = SRGBDecodeTable();
    // Alpha is coverage rather than light, so it is scaled without the sRGB decode.
    return FLinearColor(Table[Color.R], Table[Color.G], Table[Color.B], float(Color.A) / 255.0f);
}

FColor FLinearColor::ToFColor(bool bSRGB) const
{
    if (!bSRGB) return QuantizeRound();
    return FColor(ToByteRounded(LinearToSRGB(R)), ToByteRounded(LinearToSRGB(G)), ToByteRounded(LinearToSRGB(B)), ToByteRounded(A));
}

FColor FLinearColor::ToFColorSRGB() const { return ToFColor(true); }

FColor FLinearColor::QuantizeRound() const { return FColor(ToByteRounded(R), ToByteRounded(G), ToByteRounded(B), ToByteRounded(A)); }

FColor FLinearColor::Quantize() const
{
    // Truncates where QuantizeRound rounds: 0.5 * 255.999 is 127.9995 and gives 127, not 128. The
    // factor just below 256 spreads the bytes evenly over 0 to 1 and still maps 1.0 to 255.
    const auto Truncated = [](float C) { return uint8_t(FMath::Clamp(int(C * 255.999f), 0, 255)); };
    return FColor(Truncated(R), Truncated(G), Truncated(B), Truncated(A));
}

FLinearColor FLinearColor::LinearRGBToHSV() const
{
    const float MaxC = FMath::Max3(R, G, B);
    const float MinC = FMath::Min3(R, G, B);
    const float Range = MaxC - MinC;
    // Greys have no hue; 0 stands in for it and the division by a zero Range is avoided.
    float Hue = 0.0f;
    if (Range > 0.0f)
    {
        // The largest channel picks the third of the hue circle and the other two give the offset
        // within it. Near red the offset can be negative: magenta (1, 0, 1) gives -1, so -60
        // degrees, which is moved to 300 below.
        if (MaxC == R) Hue = std::fmod((G - B) / Range, 6.0f);
        else if (MaxC == G) Hue = (B - R) / Range + 2.0f;
        else Hue = (R - G) / Range + 4.0f;
        Hue *= 60.0f;
        if (Hue < 0.0f) Hue += 360.0f;
    }
    // Black would divide by zero, so its saturation is set to 0.
    const float Saturation = MaxC > 0.0f ? Range / MaxC : 0.0f;
    return FLinearColor(Hue, Saturation, MaxC, A);
}

FLinearColor FLinearColor::HSVToLinearRGB() const
{
    const float Hue = FMath::Wrap(R, 0.0f, 360.0f);
    const float Saturation = G, Value = B;
    const float Chroma = Value * Saturation;
    const float HPrime = Hue / 60.0f;
    // X is the second strongest channel, rising and falling across neighbouring 60 degree sectors.
    // Hue 90 gives HPrime 1.5 and X of half the chroma; sector 1 then makes green the full channel
    // and red the half one.
    const float X = Chroma * (1.0f - std::fabs(std::fmod(HPrime, 2.0f) - 1.0f));
    float R1 = 0, G1 = 0, B1 = 0;
    // The remainder sends a hue of exactly 360 to sector 0, the same red as hue 0.
    switch (int(HPrime) % 6)
    {
    case 0: R1 = Chroma; G1 = X; break;
    case 1: R1 = X; G1 = Chroma; break;
    case 2: G1 = Chroma; B1 = X; break;
    case 3: G1 = X; B1 = Chroma; break;
    case 4: R1 = X; B1 = Chroma; break;
    default: R1 = Chroma; B1 = X; break;
    }
    // Adds the grey part back, so that the strongest channel equals Value.
    const float M = Value - Chroma;
    return FLinearColor(R1 + M, G1 + M, B1 + M, A);
}

FLinearColor FLinearColor::LerpUsingHSV(const FLinearColor& From, const FLinearColor& To, float Progress)
{
    const FLinearColor FromHSV = From.LinearRGBToHSV(), ToHSV = To.LinearRGBToHSV();
    float FromHue = FromHSV.R, ToHue = ToHSV.R;
    // Go round the hue circle the short way.
    if (std::fabs(FromHue - ToHue) > 180.0f)
    {
        // Raising the smaller hue by a full turn makes the straight lerp cross 0. From 350 to 10,
        // the target becomes 370, the halfway point is 360, and the fmod below brings it back to
        // 0.
        if (ToHue > FromHue) FromHue += 360.0f;
        else ToHue += 360.0f;
    }
    float NewHue = FMath::Lerp(FromHue, ToHue, Progress);
    NewHue = std::fmod(NewHue, 360.0f);
    if (NewHue < 0.0f) NewHue += 360.0f;
    const FLinearColor Lerped(NewHue, FMath::Lerp(FromHSV.G, ToHSV.G, Progress), FMath::Lerp(FromHSV.B, ToHSV.B, Progress),
                              FMath::Lerp(From.A, To.A, Progress));
    return Lerped.HSVToLinearRGB();
}

FLinearColor FLinearColor::MakeFromHSV8(uint8_t H, uint8_t S, uint8_t V)
{
    // The hue byte spans the whole circle, so 0 and 255 both mean red.
    return FLinearColor(float(H) * 360.0f / 255.0f, float(S) / 255.0f, float(V) / 255.0f, 1.0f).HSVToLinearRGB();
}

FLinearColor FLinearColor::MakeRandomColor()
{
    // Just the hue is random; full saturation and value keep the result vivid.
    return MakeFromHSV8(uint8_t(FMath::RandRange(0, 255)), 255, 255);
}

FString FLinearColor::ToString() const { return FString::Printf("(R=%f,G=%f,B=%f,A=%f)", R, G, B, A); }

FColor FColor::MakeRandomColor() { return FLinearColor::MakeRandomColor().ToFColor(true); }

// Alpha comes last: (243, 156, 18, 255) gives F39C12FF.
FString FColor::ToHex() const { return FString::Printf("%02X%02X%02X%02X", R, G, B, A); }

FString FColor::ToString() const { return FString::Printf("(R=%d,G=%d,B=%d,A=%d)", R, G, B, A); }
