#include "Math/MathUtility.h"

#include <mutex>
#include <random>

namespace
{
// One seeded generator for the whole process; the lock keeps concurrent callers from corrupting it.
std::mutex GRandomLock;
std::mt19937& RandomEngine()
{
    static std::mt19937 Engine(0x51E1u);
    return Engine;
}
} // namespace

void FMath::RandInit(int32_t Seed)
{
    std::lock_guard<std::mutex> Lock(GRandomLock);
    RandomEngine().seed(uint32_t(Seed));
}

int32_t FMath::Rand()
{
    std::lock_guard<std::mutex> Lock(GRandomLock);
    return int32_t(RandomEngine()() & 0x7FFFFFFFu) % (RAND_MAX + 1u);
}

float FMath::FRand()
{
    std::lock_guard<std::mutex> Lock(GRandomLock);
    // 24 random bits give every float in [0, 1) with equal spacing and never 1 itself.
    return float(RandomEngine()() >> 8) * (1.0f / 16777216.0f);
}

int32_t FMath::RandRange(int32_t Min, int32_t Max)
{
    if (Max <= Min) return Min;
    std::lock_guard<std::mutex> Lock(GRandomLock);
    std::uniform_int_distribution<int32_t> Distribution(Min, Max);
    return Distribution(RandomEngine());
}

double FMath::FRandRange(double Min, double Max)
{
    return Min + (Max - Min) * double(FRand());
}
