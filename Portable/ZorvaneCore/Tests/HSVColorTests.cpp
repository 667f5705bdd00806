/*
 * Checks conversion between RGB and HSV, with hue in degrees and the other channels in 0..1. Each
 * direction is first tested against a table of known colours, including out-of-range input. A grid
 * of colours is then sent through RGBToHSV and back through HSVToRGB, which catches disagreement
 * between the two.
 */
#include "ZorvaneCore/HSVColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

void ExpectNear(const ZV::Vector3f& actual, const ZV::Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(HSVColorTest, HSVToRGBCases)
{
    struct Case
    {
        const char* what;
        ZV::Vector3f hsv, rgb;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The dim orange has maximum 0.8 and minimum 0.8 * (1 - 0.5) = 0.4, and hue 30 puts green
    // halfway at 0.6. Hue 900 loses one turn to become 540 and is then clamped to 360, giving red;
    // a full modulo would give 180, cyan.
    const Case cases[] = {
        {"red", {0, 1, 1}, {1, 0, 0}},
        {"yellow", {60, 1, 1}, {1, 1, 0}},
        {"green", {120, 1, 1}, {0, 1, 0}},
        {"480 wraps to green", {480, 1, 1}, {0, 1, 0}},
        {"cyan", {180, 1, 1}, {0, 1, 1}},
        {"-120 wraps to blue", {-120, 1, 1}, {0, 0, 1}},
        {"magenta", {300, 1, 1}, {1, 0, 1}},
        {"360 is red", {360, 1, 1}, {1, 0, 0}},
        {"900 reduces once then clamps", {900, 1, 1}, {1, 0, 0}},
        {"half-saturated dim orange", {30, 0.5f, 0.8f}, {0.8f, 0.6f, 0.4f}},
        {"grey ignores hue", {200, 0, 0.25f}, {0.25f, 0.25f, 0.25f}},
        {"saturation and value clamp", {0, 2, 3}, {1, 0, 0}},
        {"NaN hue counts as 0", {nan, 1, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases)
        ExpectNear(ZV::HSVToRGB(c.hsv), c.rgb, 1e-6f, c.what);
}

TEST(HSVColorTest, RGBToHSVCasesAndRoundTrip)
{
    struct Case
    {
        const char* what;
        ZV::Vector3f rgb, hsv;
    };
    const Case cases[] = {
        {"red", {1, 0, 0}, {0, 1, 1}},          {"green", {0, 1, 0}, {120, 1, 1}},
        {"blue", {0, 0, 1}, {240, 1, 1}},       {"yellow ties to red", {1, 1, 0}, {60, 1, 1}},
        {"magenta", {1, 0, 1}, {300, 1, 1}},    {"grey gets hue 0", {0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {"black", {0, 0, 0}, {0, 0, 0}},        {"orange", {0.8f, 0.6f, 0.4f}, {30, 0.5f, 0.8f}},
    };
    // The tolerance is wider than for RGB because hue is in degrees and reaches the hundreds.
    for (const Case& c : cases)
        ExpectNear(ZV::RGBToHSV(c.rgb), c.hsv, 1e-4f, c.what);

    // Steps of 0.125 are exact in float, so each loop reaches 1.0 itself and the grid has 9 * 9 *
    // 9 colours.
    for (float r = 0; r <= 1.0f; r += 0.125f)
        for (float g = 0; g <= 1.0f; g += 0.125f)
            for (float b = 0; b <= 1.0f; b += 0.125f)
                ExpectNear(ZV::HSVToRGB(ZV::RGBToHSV({r, g, b})), {r, g, b}, 1e-5f, "round trip");
}

} // namespace
