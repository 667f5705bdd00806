// Compositing a model's answer into the texture: tone transfer, the island's texels, dilation,
// the blend band over the surrounding triangles and the gutter beside the band. Every stage visits
// only the texels of its triangles or its frontier, never the whole texture per pass.

#include "Tools/FeatureEraser/QKFeatureEraserInfill.h"

#include "QKInfillRaster.h"

#include <array>
#include <cstring>
#include <unordered_map>

namespace QK::FeatureEraser
{
namespace Detail
{
// Carries a square answer picture back into a texture. CompositeInfill fits the answer's tones to
// the source, paints the fill triangles, dilates them outwards, blends nearby context triangles
// and finally copies colours into uncovered texels beside that band. The stages share one FCanvas
// over the output, and their order matters: the band blends over whatever dilation left, and the
// gutter relies on the coverage that painting and blending have marked. Tone fitting and blending
// work in linear light, while dilation and the gutter copy bytes unchanged.
float SRGBToLinear(uint8 Value)
{
    // Built once, on the first call, because the tone and blend loops convert every channel of
    // many pixels and would otherwise repeat the power function each time.
    static const std::array<float, 256> Table = [] {
        std::array<float, 256> T{};
        for (int32 I = 0; I < 256; ++I)
        {
            const double C = I / 255.0;
            // The curve is a straight line near black: byte 10 is 0.0392 and gives 0.0392 / 12.92
            // = 0.00304, while byte 11 is 0.0431 and already takes the power branch.
            T[size_t(I)] = float(C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4));
        }
        return T;
    }();
    return Table[Value];
}

uint8 LinearToSRGB(double Value)
{
    // A tone gain can push values outside 0..1, so they are clamped here and end at byte 0 or 255.
    // Linear 0.5 becomes about 0.7354, which rounds to byte 188.
    const double L = std::clamp(Value, 0.0, 1.0);
    const double C = L <= 0.0031308 ? L * 12.92 : 1.055 * std::pow(L, 1.0 / 2.4) - 0.055;
    return uint8(std::clamp(std::lround(C * 255.0), 0L, 255L));
}
} // namespace Detail

namespace
{
using Detail::LinearToSRGB;
using Detail::SRGBToLinear;

/** Per-channel byte maps (blue, green, red) of the tone transfer; identity without transfer. */
struct FToneMap
{
    uint8 Map[3][256];
    FToneMap()
    {
        for (int32 C = 0; C < 3; ++C)
            for (int32 I = 0; I < 256; ++I)
                Map[C][I] = uint8(I);
    }
    // Alpha, the fourth byte, passes through untouched.
    void Apply(uint8 Pixel[4]) const
    {
        for (int32 C = 0; C < 3; ++C)
            Pixel[C] = Map[C][Pixel[C]];
    }
};

// Fits one gain and offset per channel, in linear light, that give the answer's known pixels the
// mean and spread of the source's, then bakes the result into byte tables. The map stays the
// identity when matching is off, the sizes disagree or too few pixels are known.
FToneMap MakeToneMap(const FQKInfillResult& Result, bool bToneMatch)
{
    FToneMap Tone;
    const size_t Pixels = size_t(Result.ImageSize) * Result.ImageSize;
    if (!bToneMatch || Result.SourceImage.SizeX != Result.ImageSize || Result.SourceImage.SizeY != Result.ImageSize ||
        Result.KnownFlags.size() != Pixels)
        return Tone;
    // The first index is 0 for the source and 1 for the answer; sums and sums of squares are
    // enough to get mean and deviation from a single pass.
    double Sum[2][3] = {}, Sq[2][3] = {};
    size_t Known = 0;
    for (size_t P = 0; P < Pixels; ++P)
    {
        // Unflagged pixels have no source colour to compare with, so counting them would pull the
        // fit towards the newly made content.
        if (!Result.KnownFlags[P])
            continue;
        ++Known;
        for (int32 C = 0; C < 3; ++C)
        {
            const double S = SRGBToLinear(Result.SourceImage.RawData[P * 4 + C]);
            const double R = SRGBToLinear(Result.ResultImage.RawData[P * 4 + C]);
            Sum[0][C] += S, Sq[0][C] += S * S;
            Sum[1][C] += R, Sq[1][C] += R * R;
        }
    }
    if (Known < 256)
        return Tone;
    for (int32 C = 0; C < 3; ++C)
    {
        const double MeanS = Sum[0][C] / Known, MeanR = Sum[1][C] / Known;
        // Rounding can leave the variance of a flat channel slightly below zero, and the square
        // root would then give NaN.
        const double SigmaS = std::sqrt(std::max(0.0, Sq[0][C] / Known - MeanS * MeanS));
        const double SigmaR = std::sqrt(std::max(0.0, Sq[1][C] / Known - MeanR * MeanR));
        // A nearly flat answer would make the quotient explode, so such a channel keeps gain 1 and
        // only has its mean shifted.
        const double Gain = SigmaR > 1e-4 ? SigmaS / SigmaR : 1.0;
        // With MeanR 0.4, MeanS 0.3 and gain 0.5, a linear 0.6 becomes (0.6 - 0.4) * 0.5 + 0.3 =
        // 0.4.
        for (int32 I = 0; I < 256; ++I)
            Tone.Map[C][I] = LinearToSRGB((SRGBToLinear(uint8(I)) - MeanR) * Gain + MeanS);
    }
    return Tone;
}

struct FCanvas
{
    FImage& Image;
    int32 W, H;
    // One byte per texel, set for each texel that a fill or context triangle covers, even if no
    // colour was written there. FillGutter uses it both to find free texels and to choose its
    // sources.
    std::vector<uint8> Covered;
    uint8* At(int32 X, int32 Y) { return &Image.RawData[(size_t(Y) * W + X) * 4]; }
};

// UV 0.5 on a width of 1024 gives 512.0. Nothing is wrapped or flipped; parts outside the texture
// are cut off by the rasteriser.
FVector2d TexelSpace(const FVector2f& UV, int32 W, int32 H) { return FVector2d(double(UV.X) * W, double(UV.Y) * H); }

/** Writes the island; returns the written texels. */
std::vector<int32> PaintIsland(FCanvas& Canvas, const FQKInfillResult& Result, const FToneMap& Tone, std::vector<uint8>& Written)
{
    std::vector<int32> Texels;
    const double N = Result.ImageSize;
    for (const FQKInfillTriangle& Tri : Result.FillTris)
        Detail::RasterizeTriangle(TexelSpace(Tri.UV[0], Canvas.W, Canvas.H), TexelSpace(Tri.UV[1], Canvas.W, Canvas.H),
                                  TexelSpace(Tri.UV[2], Canvas.W, Canvas.H), Canvas.W, Canvas.H,
                                  [&](int32 X, int32 Y, double B0, double B1, double B2) {
                                      const size_t T = size_t(Y) * Canvas.W + X;
                                      // Coverage is set before sampling, so a texel whose sample
                                      // falls outside the picture still counts as the island's. It
                                      // stays unwritten, which lets dilation fill it.
                                      Canvas.Covered[T] = 1;
                                      uint8 Sample[4];
                                      if (!Detail::SampleBilinear(Result.ResultImage, Detail::Mix(Tri.Pixel, B0, B1, B2) / N, Sample))
                                          return;
                                      Tone.Apply(Sample);
                                      std::memcpy(Canvas.At(X, Y), Sample, 4);
                                      // Triangles sharing an edge can both visit a texel. The
                                      // later colour stays, but the texel enters the starting
                                      // frontier only once.
                                      if (!Written[T])
                                          Texels.push_back(int32(T));
                                      Written[T] = 1;
                                  });
    return Texels;
}

/** Each pass gives every unwritten 4-neighbour of the last pass's texels the colour of its left,
    right, upper or lower neighbour, whichever was written when the pass began. */
void Dilate(FCanvas& Canvas, std::vector<int32> Frontier, std::vector<uint8>& Written, int32 Passes)
{
    const int32 W = Canvas.W, H = Canvas.H;
    std::vector<int32> Next;
    std::vector<std::pair<int32, int32>> Copies; // texel, source texel
    // Two passes around a single written texel give a diamond of 1 + 4 + 8 = 13 texels. The loop
    // ends early once a pass adds nothing.
    for (int32 Pass = 0; Pass < Passes && !Frontier.empty(); ++Pass)
    {
        Copies.clear();
        Next.clear();
        for (int32 T : Frontier)
        {
            const int32 X = T % W, Y = T / W;
            const int32 Around[4][2] = {{X - 1, Y}, {X + 1, Y}, {X, Y - 1}, {X, Y + 1}};
            for (const auto& [NX, NY] : Around)
            {
                if (NX < 0 || NY < 0 || NX >= W || NY >= H || Written[size_t(NY) * W + NX])
                    continue;
                const int32 Candidates[4][2] = {{NX - 1, NY}, {NX + 1, NY}, {NX, NY - 1}, {NX, NY + 1}};
                // The first written neighbour in the listed order wins. There is always one,
                // because the frontier texel that led here is itself among the candidates.
                for (const auto& [SX, SY] : Candidates)
                    if (SX >= 0 && SY >= 0 && SX < W && SY < H && Written[size_t(SY) * W + SX] == 1)
                    {
                        Copies.push_back({NY * W + NX, SY * W + SX});
                        break;
                    }
            }
        }
        for (const auto& [To, From] : Copies)
        {
            // A texel touching several frontier texels is queued several times, and only its first
            // copy is applied.
            if (Written[size_t(To)])
                continue;
            std::memcpy(&Canvas.Image.RawData[size_t(To) * 4], &Canvas.Image.RawData[size_t(From) * 4], 4);
            Written[size_t(To)] = 2; // not a source within this pass
            Next.push_back(To);
        }
        for (int32 T : Next)
            Written[size_t(T)] = 1;
        Frontier.swap(Next);
    }
}

/** The band: surrounding texels within B picture pixels of the fill region blend towards the
    answer with a smoothstep weight. Returns texel -> context record index. */
std::unordered_map<int32, int32> BlendBand(FCanvas& Canvas, const FQKInfillResult& Result, const FToneMap& Tone, int32 B)
{
    std::unordered_map<int32, int32> Band;
    const int32 N = Result.ImageSize;
    for (size_t Index = 0; Index < Result.ContextTris.size(); ++Index)
    {
        const FQKInfillTriangle& Tri = Result.ContextTris[Index];
        Detail::RasterizeTriangle(
            TexelSpace(Tri.UV[0], Canvas.W, Canvas.H), TexelSpace(Tri.UV[1], Canvas.W, Canvas.H), TexelSpace(Tri.UV[2], Canvas.W, Canvas.H),
            Canvas.W, Canvas.H, [&](int32 X, int32 Y, double B0, double B1, double B2) {
                // Marked before the distance test, so surrounding texels beyond the band are also
                // protected from the gutter step.
                Canvas.Covered[size_t(Y) * Canvas.W + X] = 1;
                const FVector2d P = Detail::Mix(Tri.Pixel, B0, B1, B2);
                // Context triangles may reach past the picture's border, so the lookup index is
                // clamped; the sampler below then rejects positions that are really outside.
                const int32 PX = std::clamp(int32(std::floor(P.X)), 0, N - 1), PY = std::clamp(int32(std::floor(P.Y)), 0, N - 1);
                const float D = Result.FillDistance[size_t(PY) * N + PX];
                // Written as a negation so that a NaN distance is rejected too.
                if (!(D < B))
                    return;
                uint8 Sample[4];
                if (!Detail::SampleBilinear(Result.ResultImage, P / double(N), Sample))
                    return;
                Tone.Apply(Sample);
                // At distance 0 the answer replaces the texel, and at B its weight reaches 0. With
                // B = 8 and D = 2, T is 0.75 and the weight 0.5625 * 1.5 = 0.84.
                const double T = 1.0 - D / B, Weight = T * T * (3 - 2 * T);
                uint8* Texel = Canvas.At(X, Y);
                for (int32 C = 0; C < 3; ++C)
                {
                    const double From = SRGBToLinear(Texel[C]);
                    Texel[C] = LinearToSRGB(From + (SRGBToLinear(Sample[C]) - From) * Weight);
                }
                // Remembers the context triangle so that FillGutter knows whose edge to search
                // from; where triangles share a texel, the last one stays.
                Band[Y * Canvas.W + X] = int32(Index);
            });
    }
    return Band;
}

// Projects P onto the line and clamps to the ends. A segment of zero length yields A instead of
// dividing by zero.
FVector2d ClosestOnSegment(const FVector2d& P, const FVector2d& A, const FVector2d& B)
{
    const FVector2d AB = B - A;
    const double Len2 = AB.X * AB.X + AB.Y * AB.Y;
    const double T = Len2 > 0 ? std::clamp(((P.X - A.X) * AB.X + (P.Y - A.Y) * AB.Y) / Len2, 0.0, 1.0) : 0.0;
    return A + AB * T;
}

/** Uncovered texels beside the band take the colour found stepping from the nearest point of their
    triangle towards its centroid, so that texture filtering at the island's edge reads the band. */
void FillGutter(FCanvas& Canvas, const FQKInfillResult& Result, const std::unordered_map<int32, int32>& Band, int32 Passes)
{
    const int32 W = Canvas.W, H = Canvas.H;
    // Maps each gutter texel to the context triangle inherited from the band texel it grew from.
    // The whole set is gathered before any colour is copied.
    std::unordered_map<int32, int32> Gutter;
    std::vector<std::pair<int32, int32>> Frontier(Band.begin(), Band.end()), Next;
    for (int32 Pass = 0; Pass < Passes && !Frontier.empty(); ++Pass)
    {
        Next.clear();
        for (const auto& [T, Record] : Frontier)
        {
            const int32 X = T % W, Y = T / W;
            // All eight neighbours are visited, so each pass adds a full ring including diagonals,
            // unlike the four-way growth in Dilate.
            for (int32 DY = -1; DY <= 1; ++DY)
                for (int32 DX = -1; DX <= 1; ++DX)
                {
                    const int32 NX = X + DX, NY = Y + DY;
                    if ((DX == 0 && DY == 0) || NX < 0 || NY < 0 || NX >= W || NY >= H)
                        continue;
                    const int32 NT = NY * W + NX;
                    if (Canvas.Covered[size_t(NT)] || Gutter.count(NT))
                        continue;
                    Gutter[NT] = Record;
                    Next.push_back({NT, Record});
                }
        }
        Frontier.swap(Next);
    }
    for (const auto& [T, Record] : Gutter)
    {
        const FQKInfillTriangle& Tri = Result.ContextTris[size_t(Record)];
        const FVector2d Corners[3] = {TexelSpace(Tri.UV[0], W, H), TexelSpace(Tri.UV[1], W, H), TexelSpace(Tri.UV[2], W, H)};
        const FVector2d Centre((T % W) + 0.5, (T / W) + 0.5);
        FVector2d Closest = ClosestOnSegment(Centre, Corners[0], Corners[1]);
        for (int32 E = 1; E < 3; ++E)
        {
            const FVector2d Candidate = ClosestOnSegment(Centre, Corners[E], Corners[(E + 1) % 3]);
            if ((Candidate - Centre).SquaredLength() < (Closest - Centre).SquaredLength())
                Closest = Candidate;
        }
        const FVector2d Centroid = (Corners[0] + Corners[1] + Corners[2]) / 3.0;
        const FVector2d ToCentroid = Centroid - Closest;
        const double Len = ToCentroid.Length();
        // When the closest point coincides with the centroid there is no direction to step in, and
        // a zero vector avoids the division.
        const FVector2d Dir = Len > 1e-6 ? ToCentroid / Len : FVector2d(0, 0);
        const auto TexelAt = [&](const FVector2d& P) {
            return std::clamp(int32(std::floor(P.Y)), 0, H - 1) * W + std::clamp(int32(std::floor(P.X)), 0, W - 1);
        };
        int32 From = TexelAt(Closest);
        // The closest point lies on the edge, so its own texel may be outside. For a triangle to
        // the left of x = 10.0 that point falls in texel 10, while a step of 0.5 reaches 9.5 and
        // the covered texel 9. If no step hits a covered texel, the edge point's texel is used.
        for (double Step : {0.5, 1.0, 1.5, 2.0})
        {
            const int32 Stepped = TexelAt(Closest + Dir * Step);
            if (Canvas.Covered[size_t(Stepped)])
            {
                From = Stepped;
                break;
            }
        }
        std::memcpy(&Canvas.Image.RawData[size_t(T) * 4], &Canvas.Image.RawData[size_t(From) * 4], 4);
    }
}
} // namespace

// Returns an empty image when the sizes are not positive or the answer does not match ImageSize;
// otherwise the result has the texture's dimensions.
FImage CompositeInfill(const FQKInfillResult& Result, int32 BleedDistance, bool bToneMatch)
{
    const int32 N = Result.ImageSize, W = Result.TextureWidth, H = Result.TextureHeight;
    if (N <= 0 || W <= 0 || H <= 0 || Result.ResultImage.SizeX != N || Result.ResultImage.SizeY != N ||
        Result.ResultImage.RawData.size() < size_t(N) * N * 4)
        return FImage();
    const int32 B = std::clamp(BleedDistance, 0, 128);
    const FToneMap Tone = MakeToneMap(Result, bToneMatch);

    FImage Output;
    // Works on a copy, so the result's own texture stays as it was. The stages address four bytes
    // per texel, so that texture must be BGRA8. Without a fitting one the canvas starts opaque
    // white.
    if (Result.TextureImage.SizeX == W && Result.TextureImage.SizeY == H && Result.TextureImage.IsDataValid())
        Output = Result.TextureImage;
    else
    {
        Output.Init(W, H, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        std::fill(Output.RawData.begin(), Output.RawData.end(), uint8(255));
    }
    // The canvas refers to Output instead of owning pixels, so every stage writes straight into
    // the returned image.
    FCanvas Canvas{Output, W, H, std::vector<uint8>(size_t(W) * H, 0)};
    std::vector<uint8> Written(size_t(W) * H, 0);
    const int32 Passes = std::max(2, Result.MaskExpansionCount);
    Dilate(Canvas, PaintIsland(Canvas, Result, Tone, Written), Written, Passes);
    // BlendBand runs first, as an argument, and so has completed the coverage map by the time
    // FillGutter reads it. A missing or wrongly sized distance field skips both steps.
    if (B > 0 && !Result.ContextTris.empty() && Result.FillDistance.size() == size_t(N) * N)
        FillGutter(Canvas, Result, BlendBand(Canvas, Result, Tone, B), Passes);
    return Output;
}
} // namespace QK::FeatureEraser
