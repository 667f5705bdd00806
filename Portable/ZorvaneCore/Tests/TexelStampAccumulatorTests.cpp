/*
 * Paints stamps onto five black texels in a row and checks the colours, the change records and the
 * paint callback. Within a stroke, each touched texel keeps its colour from before the stroke and
 * one accumulated stamp colour, and the visible colour is mixed from those two. That is why
 * overlapping stamps cannot build up beyond the stroke's opacity. The last tests cover the radial
 * falloff and how it scales a stamp's alpha.
 */
#include "ZorvaneCore/TexelStampAccumulator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using ZV::Frame3d;
using ZV::StampChangeRecord;
using ZV::TexelSample;
using ZV::TexelStampAccumulator;
using ZV::Vector3d;
using ZV::Vector4f;

void ExpectColorNear(const Vector4f& actual, const Vector4f& expected)
{
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(actual[channel], expected[channel], 1e-6f) << "channel " << channel;
}

Frame3d FrameAt(const Vector3d& origin)
{
    Frame3d frame;
    frame.Origin = origin;
    return frame;
}

class TexelStampAccumulatorTest : public ::testing::Test
{
protected:
    // Sample i sits at x = i, so for a stamp at the origin its index is also its distance.
    TexelStampAccumulatorTest()
    {
        for (int i = 0; i < 5; ++i)
        {
            samples.push_back(TexelSample{i, 0, Vector3d(i, 0, 0), 0});
            colors.push_back(black);
        }
    }

    // The weight travels as the alpha of a white stamp.
    void Stamp(std::vector<int> indices, float weight, double opacity) { Stamp(indices, Vector4f(1, 1, 1, weight), opacity); }
    // The colour callback ignores position and radius, so each candidate gets the same colour.
    // Sample 3 is painted despite the radius of 1: limiting the reach is left to the callback.
    void Stamp(std::vector<int> indices, const Vector4f& color, double opacity)
    {
        for (int index : indices)
            candidates.push_back(index);
        accumulator.AddStamp(FrameAt({0, 0, 0}), 1.0, [&](const Vector3d&, const Frame3d&, double) { return color; }, opacity,
                             samples, candidates, colors, [&](int index, const TexelSample&, const Vector4f&) { painted.push_back(index); });
    }

    std::vector<StampChangeRecord> Records() const
    {
        std::vector<StampChangeRecord> records;
        accumulator.ForEachRecord([&](const StampChangeRecord& r) { records.push_back(r); });
        return records;
    }

    const Vector4f black{0, 0, 0, 1};
    std::vector<TexelSample> samples;
    std::vector<Vector4f> colors;
    ZV::unsafe_vector<int> candidates;
    TexelStampAccumulator accumulator;
    // Grows with each stamp, so a test that wants the indices of one stamp has to clear it first.
    std::vector<int> painted;
};

TEST_F(TexelStampAccumulatorTest, WeightsAtOrBelowTheThresholdPaintNothing)
{
    struct Case
    {
        float Weight;
        bool Painted;
    };
    // The threshold itself, 1e-6, still paints nothing. The painting case comes last because
    // colors is not reset between cases, and the others expect black.
    for (const Case c : {Case{0.0f, false}, Case{1e-6f, false}, Case{-0.5f, false}, Case{2e-6f, true}})
    {
        // Starting a stroke drops the earlier records, so NumRecords counts this case alone.
        accumulator.BeginStroke();
        painted.clear();
        Stamp({1}, c.Weight, 1.0);
        EXPECT_EQ(accumulator.NumRecords(), c.Painted ? 1 : 0) << c.Weight;
        EXPECT_EQ(painted.size(), c.Painted ? 1u : 0u) << c.Weight;
        if (!c.Painted)
        {
            EXPECT_EQ(colors[1], black) << c.Weight;
        }
        EXPECT_TRUE(candidates.empty()) << "the candidate list is consumed";
    }
}

TEST_F(TexelStampAccumulatorTest, OverlappingStampsOfOneStrokeNeverExceedTheOpacity)
{
    accumulator.BeginStroke();
    Stamp({2, 3}, 1.0f, 0.5);
    // Blending starts again from the black base, so the result stays at 0.5; starting from the
    // current colour would give 0.75.
    Stamp({3, 2, 4}, 1.0f, 0.5);
    for (int index : {2, 3, 4})
        ExpectColorNear(colors[static_cast<std::size_t>(index)], {0.5f, 0.5f, 0.5f, 1.0f});

    const std::vector<StampChangeRecord> records = Records();
    ASSERT_EQ(records.size(), 3u);
    // The records keep the order 2, 3, 4 although the second stamp visits 3 before 2, and no texel
    // is recorded twice.
    EXPECT_EQ(records[0].ElementIndex, 2);
    EXPECT_EQ(records[1].ElementIndex, 3);
    EXPECT_EQ(records[2].ElementIndex, 4);
    EXPECT_EQ(records[1].BaseColor, black);
    EXPECT_EQ(accumulator.Stamps().size(), 2u);

    accumulator.EndStroke();
    EXPECT_EQ(accumulator.NumRecords(), 0);
    EXPECT_TRUE(accumulator.Stamps().empty());
}

TEST_F(TexelStampAccumulatorTest, StampsBlendIntoTheAccumulatedColour)
{
    accumulator.BeginStroke();
    Stamp({1}, Vector4f(1, 0, 0, 0.5f), 1.0);
    Stamp({1}, Vector4f(0, 0, 1, 0.5f), 1.0);
    const std::vector<StampChangeRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    // The second stamp moves the colour halfway from red to blue and fills half of the remaining
    // alpha: 0.5 + 0.5 * 0.5 = 0.75.
    ExpectColorNear(records[0].StampColor, {0.5f, 0.0f, 0.5f, 0.75f});
    // Over black, the accumulated colour counts by its alpha: 0.5 * 0.75 = 0.375.
    ExpectColorNear(colors[1], {0.375f, 0.0f, 0.375f, 1.0f});
}

TEST_F(TexelStampAccumulatorTest, CandidatesOutsideTheSamplesAreSkipped)
{
    colors.resize(4); // sample 4 has no colour slot
    // -1 and 5 lie outside the five samples. Skipped candidates are still removed from the list.
    Stamp({-1, 4, 5, 0}, 1.0f, 1.0);
    EXPECT_EQ(painted, std::vector<int>{0});
    EXPECT_TRUE(candidates.empty());
}

TEST_F(TexelStampAccumulatorTest, RadialFalloffEasesFromTheHardCoreToTheRadius)
{
    struct Case
    {
        double Distance;
        double Falloff;
        double Expected;
    };
    const double midway = (1.0 - 0.25) * (1.0 - 0.25) * (1.0 - 0.25); // u = 0.5
    // With radius 2 and falloff 0.5 the hard core ends at 2 * (1 - 0.5) = 1, so distance 1.5 gives
    // u = (1.5 - 1) / (2 - 1) = 0.5 and a weight of 0.75 cubed, about 0.42.
    const Case cases[] = {
        {2.0, 0.5, 0.0},      // at the radius
        {0.9, 0.5, 1.0},      // inside the hard core (up to 1)
        {1.5, 0.5, midway},   // halfway from the core to the radius
        {1.999, 0.0, 1.0},    // no falloff: hard up to the radius
        {0.0, 1.0, 1.0},      // full falloff starts at the centre
        {1.0, 1.0, midway},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TexelStampAccumulator::RadialFalloffWeight(c.Distance, 2.0, c.Falloff), c.Expected, 1e-12) << c.Distance << ", " << c.Falloff;
}

TEST_F(TexelStampAccumulatorTest, StandardFalloffScalesTheStampAlpha)
{
    for (int index : {0, 1, 3})
        candidates.push_back(index);
    accumulator.AddStampWithFalloff(FrameAt({0, 0, 0}), 2.0, 0.5, 0.5, Vector4f(1, 0, 0, 0.8f), 1.0, samples, candidates, colors,
                                    [&](int index, const TexelSample&, const Vector4f&) { painted.push_back(index); });
    const std::vector<StampChangeRecord> records = Records();
    ASSERT_EQ(records.size(), 2u) << "sample 3 lies beyond the radius";
    // At the centre the falloff weight is 1, which leaves 0.5 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(records[0].StampColor.w, 0.4f);
    const double weightAtOne = TexelStampAccumulator::RadialFalloffWeight(1.0, 2.0, 0.5);
    EXPECT_FLOAT_EQ(records[1].StampColor.w, static_cast<float>(weightAtOne * 0.5) * 0.8f);
    // Only alpha is scaled; the red channel stays at full strength.
    EXPECT_EQ(records[1].StampColor.x, 1.0f);
    EXPECT_EQ(painted, (std::vector<int>{0, 1}));
}

} // namespace
