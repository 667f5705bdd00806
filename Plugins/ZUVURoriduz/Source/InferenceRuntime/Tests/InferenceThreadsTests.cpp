// The thread count of local-model computations on idle, shared and crowded machines.

#include "InferenceThreads.h"

#include <gtest/gtest.h>

// Compares the two-argument InferenceThreadCount with a table of expected counts, and holds the
// no-argument one just to the lower bound of 1.
TEST(InferenceThreads, TakesHalfTheProcessorsLessTheLoadAndAlwaysOne)
{
    struct FCase
    {
        int32 Processors;
        double Load;
        int32 Expected;
    };
    // 15 processors at load 10.2 leave 4.8, hence 4 rather than the idle 7; 64 idle ones stop at
    // 8, not 32.
    const FCase Cases[] = {
        {16, 0.0, 8},  {16, 0.3, 8},   {15, 0.0, 7},  {15, 10.2, 4}, {15, 60.0, 1},
        {64, 0.0, 8},  {1, 0.0, 1},    {2, 0.0, 1},   {4, 3.5, 1},   {8, -1.0, 4},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(InferenceThreadCount(Case.Processors, Case.Load), Case.Expected) << Case.Processors << " processors, load " << Case.Load;
    EXPECT_GE(InferenceThreadCount(), 1);
}
