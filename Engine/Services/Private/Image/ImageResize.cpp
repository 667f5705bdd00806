// FImage::ResizeTo: separable resampling in linear colour, area averaging when shrinking (every
// source pixel counts, by how much of it falls into the destination pixel) and bilinear
// interpolation when enlarging.

#include "Image/Image.h"

#include "Async/ParallelFor.h"
#include "Image/PixelFormatCodec.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32 DestRowsPerTask = 32;

// For every destination index along one axis, the run of source indices it reads and their weights.
struct FFilterTaps
{
    int32 MaxTaps = 0;
    std::vector<int32> First;
    std::vector<int32> Count;
    std::vector<float> Weights;  // MaxTaps per destination index

    float Weight(int32 DestIndex, int32 Tap) const { return Weights[size_t(DestIndex) * MaxTaps + Tap]; }
};

// Pixel i covers [i, i + 1]. Shrinking weighs each source pixel by how much of it the destination
// pixel's footprint covers (area averaging); enlarging interpolates between the two nearest
// source pixels (bilinear). Taps outside the image are dropped and the rest renormalised.
FFilterTaps MakeFilterTaps(int32 SourceSize, int32 DestSize)
{
    const double Scale = double(SourceSize) / DestSize;
    const bool bShrink = Scale > 1.0;
    const double Reach = bShrink ? Scale / 2 : 0.5;
    FFilterTaps Taps;
    Taps.MaxTaps = int32(std::ceil(2 * Reach)) + 2;
    Taps.First.resize(DestSize);
    Taps.Count.resize(DestSize);
    Taps.Weights.assign(size_t(DestSize) * Taps.MaxTaps, 0.0f);
    for (int32 Dest = 0; Dest < DestSize; ++Dest)
    {
        const double Center = (Dest + 0.5) * Scale;
        const int32 Low = std::clamp(int32(std::floor(Center - Reach)), 0, SourceSize - 1);
        const int32 High = std::clamp(int32(std::ceil(Center + Reach)), Low + 1, SourceSize);
        float* Weights = Taps.Weights.data() + size_t(Dest) * Taps.MaxTaps;
        double Total = 0;
        int32 Count = 0;
        for (int32 Source = Low; Source < High && Count < Taps.MaxTaps; ++Source, ++Count)
        {
            const double Weight = bShrink ? std::max(0.0, std::min(Source + 1.0, Center + Reach) - std::max(double(Source), Center - Reach))
                                          : std::max(0.0, 1.0 - std::abs(Source + 0.5 - Center));
            Weights[Count] = float(Weight);
            Total += Weight;
        }
        if (Total <= 0)
        {
            Weights[0] = 1.0f;
            Count = 1;
            Total = 1;
        }
        for (int32 Tap = 0; Tap < Count; ++Tap) Weights[Tap] = float(Weights[Tap] / Total);
        Taps.First[Dest] = Low;
        Taps.Count[Dest] = Count;
    }
    return Taps;
}

void FilterRow(const FLinearColor* Source, const FFilterTaps& Taps, int32 DestSize, FLinearColor* Dest)
{
    for (int32 X = 0; X < DestSize; ++X)
    {
        FLinearColor Sum(0, 0, 0, 0);
        const FLinearColor* Run = Source + Taps.First[X];
        for (int32 Tap = 0; Tap < Taps.Count[X]; ++Tap) Sum += Run[Tap] * Taps.Weight(X, Tap);
        Dest[X] = Sum;
    }
}

struct FResizeJob
{
    const FImage& Source;
    FImage& Dest;
    FFilterTaps Horizontal;
    FFilterTaps Vertical;

    // Destination rows [FirstRow, EndRow) of one slice: every source row they read is filtered
    // across once and added into each of those rows it contributes to.
    void ResizeRows(int32 Slice, int32 FirstRow, int32 EndRow) const
    {
        const int32 SourceWidth = Source.SizeX, DestWidth = Dest.SizeX;
        std::vector<FLinearColor> SourceRow(SourceWidth), FilteredRow(DestWidth);
        std::vector<FLinearColor> Sums(size_t(EndRow - FirstRow) * DestWidth, FLinearColor(0, 0, 0, 0));
        const int32 FirstSourceRow = Vertical.First[FirstRow];
        const int32 EndSourceRow = Vertical.First[EndRow - 1] + Vertical.Count[EndRow - 1];
        const int64 SourceSlice = int64(Slice) * Source.SizeY, DestSlice = int64(Slice) * Dest.SizeY;
        const int64 SourceRowBytes = SourceWidth * Source.GetBytesPerPixel();
        for (int32 SourceY = FirstSourceRow; SourceY < EndSourceRow; ++SourceY)
        {
            PixelFormatCodec::DecodePixels(Source.RawData.data() + (SourceSlice + SourceY) * SourceRowBytes, Source.Format,
                                           Source.GammaSpace, SourceWidth, SourceRow.data());
            FilterRow(SourceRow.data(), Horizontal, DestWidth, FilteredRow.data());
            for (int32 DestY = FirstRow; DestY < EndRow; ++DestY)
            {
                const int32 Tap = SourceY - Vertical.First[DestY];
                if (Tap < 0 || Tap >= Vertical.Count[DestY]) continue;
                const float Weight = Vertical.Weight(DestY, Tap);
                FLinearColor* Sum = Sums.data() + size_t(DestY - FirstRow) * DestWidth;
                for (int32 X = 0; X < DestWidth; ++X) Sum[X] += FilteredRow[X] * Weight;
            }
        }
        const int64 DestRowBytes = DestWidth * Dest.GetBytesPerPixel();
        for (int32 DestY = FirstRow; DestY < EndRow; ++DestY)
        {
            PixelFormatCodec::EncodePixels(Sums.data() + size_t(DestY - FirstRow) * DestWidth, DestWidth, Dest.Format, Dest.GammaSpace,
                                           Dest.RawData.data() + (DestSlice + DestY) * DestRowBytes);
        }
    }

    void Run() const
    {
        const int32 TasksPerSlice = (Dest.SizeY + DestRowsPerTask - 1) / DestRowsPerTask;
        ParallelFor(TasksPerSlice * Dest.NumSlices, [this, TasksPerSlice](int32 Task) {
            const int32 FirstRow = (Task % TasksPerSlice) * DestRowsPerTask;
            ResizeRows(Task / TasksPerSlice, FirstRow, std::min(Dest.SizeY, FirstRow + DestRowsPerTask));
        });
    }
};
} // namespace

bool FImage::ResizeTo(FImage& Dest, int32 DestSizeX, int32 DestSizeY, ERawImageFormat::Type DestFormat,
                      EGammaSpace DestGammaSpace) const
{
    if (IsDataValid() && DestSizeX == SizeX && DestSizeY == SizeY) return CopyTo(Dest, DestFormat, DestGammaSpace);
    FImage Result;
    const bool bCanSample = IsDataValid() && (GetNumPixels() > 0 || DestSizeX == 0 || DestSizeY == 0);
    if (!bCanSample || !Result.Init(DestSizeX, DestSizeY, std::max(NumSlices, 1), DestFormat, DestGammaSpace))
    {
        Dest.Init(0, 0, DestFormat, DestGammaSpace);
        return false;
    }
    if (Result.GetNumPixels() > 0)
    {
        const FResizeJob Job{*this, Result, MakeFilterTaps(SizeX, DestSizeX), MakeFilterTaps(SizeY, DestSizeY)};
        Job.Run();
    }
    Dest = std::move(Result);
    return true;
}
