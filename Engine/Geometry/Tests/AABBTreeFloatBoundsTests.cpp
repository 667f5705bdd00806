// The AABB tree's outward rounding of bounds steps to the same neighbouring floats as std::nextafter,
// at zero, in the subnormals, at the ends of the range and at infinity, so its boxes never shrink.

#include "Spatial/AABBTreeFloatBounds.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

TEST(AABBTreeFloatBounds, NeighbouringFloatsAreThoseOfNextafter)
{
    using Limits = std::numeric_limits<float>;
    const float Values[] = {0.0f, -0.0f, Limits::denorm_min(), -Limits::denorm_min(), Limits::min(), -Limits::min(), 1.0f, -1.0f,
                            3.1e7f, -2.5e-5f, Limits::max(), -Limits::max(), Limits::infinity(), -Limits::infinity()};
    for (const float F : Values)
    {
        EXPECT_EQ(std::bit_cast<uint32_t>(UE::Geometry::AABBTreeFloatBounds::NextDown(F)), std::bit_cast<uint32_t>(std::nextafter(F, -Limits::infinity()))) << F;
        EXPECT_EQ(std::bit_cast<uint32_t>(UE::Geometry::AABBTreeFloatBounds::NextUp(F)), std::bit_cast<uint32_t>(std::nextafter(F, Limits::infinity()))) << F;
    }
    EXPECT_TRUE(std::isnan(UE::Geometry::AABBTreeFloatBounds::NextDown(Limits::quiet_NaN())));
    // Outward rounding keeps the double inside, however the float nearest to it falls.
    for (const double V : {0.1, -0.1, 1e-30, 12345.678901, -98765.4321})
    {
        EXPECT_LE(double(UE::Geometry::AABBTreeFloatBounds::DownToFloat(V)), V);
        EXPECT_GE(double(UE::Geometry::AABBTreeFloatBounds::UpToFloat(V)), V);
    }
}
