#pragma once

// FRandomStream: a seeded linear congruential stream, the same numbers for the same seed on
// every run and platform. Not for anything secret.

#include "CoreTypes.h"

class FRandomStream
{
public:
    FRandomStream() = default;
    explicit FRandomStream(int32 InSeed) { Initialize(InSeed); }

    void Initialize(int32 InSeed)
    {
        InitialSeed = InSeed;
        Seed = static_cast<uint32>(InSeed);
    }
    /** Back to the initial seed. */
    void Reset() { Seed = static_cast<uint32>(InitialSeed); }
    int32 GetInitialSeed() const { return InitialSeed; }
    /** The current state as a signed number. */
    int32 GetCurrentSeed() const { return static_cast<int32>(Seed); }

    /** Advances the stream and returns its new 32-bit state. */
    uint32 GetUnsignedInt()
    {
        Seed = Seed * 196314165u + 907633515u;
        return Seed;
    }
    /** Uniform in [0, 1). */
    float GetFraction() { return static_cast<float>(GetUnsignedInt() >> 8) * (1.0f / 16777216.0f); }
    float FRand() { return GetFraction(); }
    float FRandRange(float Min, float Max) { return Min + (Max - Min) * GetFraction(); }
    /** Uniform in [0, A) (0 when A <= 0). */
    int32 RandHelper(int32 A) { return A > 0 ? static_cast<int32>((uint64(GetUnsignedInt()) * uint64(A)) >> 32) : 0; }
    /** Uniform in [Min, Max], both included. */
    int32 RandRange(int32 Min, int32 Max)
    {
        const int64 Range = int64(Max) - int64(Min) + 1;
        return Range <= 1 ? Min : Min + static_cast<int32>((uint64(GetUnsignedInt()) * uint64(Range)) >> 32);
    }

private:
    int32 InitialSeed = 0;
    uint32 Seed = 0;
};
