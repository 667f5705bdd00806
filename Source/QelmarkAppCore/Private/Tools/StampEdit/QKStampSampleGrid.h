#pragma once

// The capture's nearest-sample search: texel samples bucketed by the stamp pixel they fall on, and
// the query for up to three samples nearest to a pixel within a radius, nearest first (equal
// distances in bucket order). Every sample lies on a whole pixel, so rings of buckets around the
// query pixel find the nearest ones without a tree, and a pixel that holds a sample itself (most of
// them, when the texture is as fine as the stamp) is answered from its own bucket. Read-only after
// construction; queries may run on any number of threads at once.

#include "CoreTypes.h"

#include <vector>

struct FQKStampSample;

class FQKStampSampleGrid
{
public:
    struct FNearest
    {
        int32 SampleIndex = -1;
        int32 DistanceSquared = 0;
    };

    /** Buckets the samples of a Width x Height image (pixels outside are clamped by the caller). */
    FQKStampSampleGrid(const std::vector<FQKStampSample>& Samples, int32 Width, int32 Height);

    /** Writes up to MaxCount (at most 3) samples within Radius of pixel (X, Y) into Out, nearest
        first, and returns how many. */
    int32 FindNearest(int32 X, int32 Y, int32 Radius, int32 MaxCount, FNearest* Out) const;
    /** The first sample on pixel (X, Y) in bucket order, which FindNearest reports first there;
        -1 when none lies on it (or the pixel is outside). */
    int32 FirstSampleAt(int32 X, int32 Y) const
    {
        if (X < 0 || Y < 0 || X >= Width || Y >= Height)
            return -1;
        const size_t Cell = size_t(Y) * size_t(Width) + size_t(X);
        return CellStart[Cell] < CellStart[Cell + 1] ? SampleOrder[size_t(CellStart[Cell])] : -1;
    }

private:
    int32 Width = 0;
    int32 Height = 0;
    /** Samples of pixel p: SampleOrder[CellStart[p] .. CellStart[p + 1]). */
    std::vector<int32> CellStart;
    std::vector<int32> SampleOrder;
};
