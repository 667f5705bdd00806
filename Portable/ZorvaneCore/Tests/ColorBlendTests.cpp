/*
 * Checks three ways of mixing RGBA colours held as floats: layering one over another, stamping by
 * a weight, and interpolating with a separate weight per channel. Each case is a small
 * hand-computed example compared within 1e-6, and each function is also given input whose result
 * has to be clamped to 0..1.
 */
#include "ZorvaneCore/ColorBlend.h"

#include <gtest/gtest.h>

namespace
{

void ExpectNear(const ZV::Vector4f& actual, const ZV::Vector4f& expected, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << what << " channel " << i;
}

TEST(ColorBlendTest, CompositeOver)
{
    struct Case
    {
        const char* what;
        ZV::Vector4f base, top;
        float opacity;
        ZV::Vector4f expected;
    };
    // Half over half gives alpha 0.5 + 0.5 * 0.5 = 0.75. Blue then holds 0.5 / 0.75 = 2/3 and red
    // 0.25 / 0.75 = 1/3. When both alphas are 0 that division has no meaning, so black is
    // expected.
    const Case cases[] = {
        {"opaque at half opacity: mid-point", {1, 0, 0, 1}, {0, 0, 1, 1}, 0.5f, {0.5f, 0, 0.5f, 1}},
        {"opacity 0 keeps the base", {0.2f, 0.4f, 0.6f, 0.5f}, {1, 1, 1, 1}, 0.0f, {0.2f, 0.4f, 0.6f, 0.5f}},
        {"onto a transparent base", {0.3f, 0.3f, 0.3f, 0}, {0, 1, 0, 0.5f}, 1.0f, {0, 1, 0, 0.5f}},
        {"both transparent stays black", {0.7f, 0.7f, 0.7f, 0}, {0.9f, 0.9f, 0.9f, 0}, 1.0f, {0, 0, 0, 0}},
        {"half over half", {1, 0, 0, 0.5f}, {0, 0, 1, 0.5f}, 1.0f, {1.0f / 3, 0, 2.0f / 3, 0.75f}},
        {"results clamp", {2, -1, 0.5f, 1}, {0, 0, 0, 0}, 1.0f, {1, 0, 0.5f, 1}},
    };
    for (const Case& c : cases)
        ExpectNear(ZV::CompositeOver(c.base, c.top, c.opacity), c.expected, c.what);
}

TEST(ColorBlendTest, StampBlendAndPerChannelLerp)
{
    // Alpha moves from 0.5 halfway to 1, giving 0.75; blending towards the stamp's own 0.25 would
    // give 0.375.
    ExpectNear(ZV::BlendStampColor({1, 0, 0, 0.5f}, {0, 1, 0, 0.25f}, 0.5f), {0.5f, 0.5f, 0, 0.75f}, "half weight");
    ExpectNear(ZV::BlendStampColor({1, 1, 1, 1}, {0, 0, 0, 0}, 1.0f), {0, 0, 0, 1}, "full weight: alpha grows to 1");
    ExpectNear(ZV::BlendStampColor({1, 1, 1, 1}, {3, 3, 3, 1}, 0.5f), {1, 1, 1, 1}, "clamped");

    ZV::Vector4f out;
    ZV::LerpColorPerChannel({0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0.25f, 0.5f}, out);
    ExpectNear(out, {1, 0, 0.25f, 0.5f}, "per-channel weights");
    // Weights outside 0..1 extrapolate first: 0.5 + 3 * 0.5 = 2 becomes 1, and 0.5 - 3 * 0.5 = -1
    // becomes 0.
    ZV::LerpColorPerChannel({0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1, 1}, {3, -3, 0, 0}, out);
    ExpectNear(out, {1, 0, 0.5f, 0.5f}, "extrapolation clamps");
}

} // namespace
