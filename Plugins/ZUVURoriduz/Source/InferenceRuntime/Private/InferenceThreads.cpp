// The thread count of local-model computations; see InferenceThreads.h.

#include "InferenceThreads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sched.h>
#include <thread>

namespace
{
constexpr int32 MostThreads = 8;

int32 UsableProcessors()
{
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (sched_getaffinity(0, sizeof(Set), &Set) == 0)
        return std::max(CPU_COUNT(&Set), 1);
    // hardware_concurrency may answer 0 when the count is unknown.
    return int32(std::max(std::thread::hardware_concurrency(), 1u));
}
} // namespace

int32 InferenceThreadCount(int32 Processors, double Load)
{
    // With 16 processors and a load of 10.2, Half is 8 and Idle is 16 - 11 = 5, so 5 threads. A
    // load of 20 makes Idle -4, which the clamp raises to 1.
    const int32 Half = std::max(Processors / 2, 1);
    const int32 Idle = Processors - int32(std::ceil(std::max(Load, 0.0)));
    return std::clamp(std::min(Half, Idle), 1, MostThreads);
}

int32 InferenceThreadCount()
{
    double Load[1] = {0.0};
    if (getloadavg(Load, 1) != 1)
        Load[0] = 0.0;
    return InferenceThreadCount(UsableProcessors(), Load[0]);
}
