// Choosing the windowed resolutions offered from a monitor's video modes.

#include "Glfw/ConvenientResolutions.h"

#include <gtest/gtest.h>

TEST(ConvenientResolutions, KeepsDistinctModesInsideTheWorkAreaSmallestFirst)
{
    // A mode must fit on both axes: against a 1920 x 1040 work area, 1920 x 1080 is too tall and
    // 2000 x 800 too wide. A mode exactly as large as the work area stays, as 1920 x 1080 does in
    // the first row.
    const struct
    {
        const char* Label;
        std::vector<FIntPoint> Modes;
        FIntPoint WorkArea;
        std::vector<FIntPoint> Expected;
    } Cases[] = {
        {"sorted by width then height, duplicates (refresh rates) merged",
         {{1920, 1080}, {1280, 720}, {1280, 1024}, {1920, 1080}, {800, 600}, {1280, 720}},
         {1920, 1080},
         {{800, 600}, {1280, 720}, {1280, 1024}, {1920, 1080}}},
        {"modes taller or wider than the work area (panels, docks) are left out",
         {{1920, 1080}, {1600, 900}, {1024, 768}, {2000, 800}},
         {1920, 1040},
         {{1024, 768}, {1600, 900}}},
        {"no modes", {}, {1920, 1080}, {}},
        {"no work area", {{800, 600}}, {0, 0}, {}},
        {"degenerate modes are dropped", {{0, 600}, {640, 0}, {640, 480}}, {800, 600}, {{640, 480}}},
    };
    for (const auto& Case : Cases)
    {
        // Comparing whole vectors checks the order as well as the contents; the label tells which
        // row failed.
        EXPECT_EQ(SelectConvenientWindowedResolutions(Case.Modes, Case.WorkArea), Case.Expected) << Case.Label;
    }
}
