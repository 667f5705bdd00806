/*
 * Exercises quaternion rotation on small hand-worked vectors: turning one direction onto another,
 * composing two turns, inverting, normalising, and carrying points through a frame. Rotated
 * vectors are compared within 1e-12, while degenerate inputs must give exact components.
 */
#include "ZorvaneCore/Frame3d.h"
#include "ZorvaneCore/Quaterniond.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

void ExpectNear(const ZV::Vector3d& actual, const ZV::Vector3d& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

TEST(QuaterniondTest, SetFromToTakesFromOntoTo)
{
    struct Case
    {
        const char* what;
        ZV::Vector3d from, to;
    };
    // Lengths such as 2 and 5 show that only the directions count. Opposite pairs have no unique
    // rotation axis, so they need a case of their own.
    const Case cases[] = {
        {"+Z to +X", {0, 0, 1}, {1, 0, 0}},      {"+Z to -Y", {0, 0, 2}, {0, -5, 0}},
        {"+X to -X (opposite)", {1, 0, 0}, {-1, 0, 0}}, {"+Y to -Y (opposite)", {0, 1, 0}, {0, -1, 0}},
        {"skew", {1, 2, 3}, {-2, 0.5, 1}},       {"same", {0, 1, 1}, {0, 2, 2}},
    };
    for (const Case& c : cases)
    {
        ZV::Quaterniond q;
        q.SetFromTo(c.from, c.to);
        EXPECT_NEAR(q.SquaredLength(), 1.0, 1e-12) << c.what;
        ExpectNear(q.Rotate(c.from.Normalized()), c.to.Normalized(), c.what);
        ExpectNear(q.InverseRotate(c.to.Normalized()), c.from.Normalized(), c.what);
    }
    ZV::Quaterniond flip;
    flip.SetFromTo({0, 0, 1}, {0, 0, -1});
    // Any axis perpendicular to Z would do for this half turn; the exact comparison fixes the
    // choice at -X.
    EXPECT_EQ(flip, ZV::Quaterniond(-1, 0, 0, 0));
}

TEST(QuaterniondTest, ProductOrderAndInverseOfScaledQuaternion)
{
    const ZV::Quaterniond aboutZ = ZV::Quaterniond::FromAxisAngle({0, 0, 1}, M_PI / 2);
    const ZV::Quaterniond aboutX = ZV::Quaterniond::FromAxisAngle({1, 0, 0}, M_PI / 2);
    // (aboutZ * aboutX) applies aboutX first: +Y -> +Z -> +Z.
    ExpectNear((aboutZ * aboutX).Rotate({0, 1, 0}), {0, 0, 1}, "X then Z");
    // Here aboutZ acts first: +Y -> -X, which aboutX then leaves alone.
    ExpectNear((aboutX * aboutZ).Rotate({0, 1, 0}), {-1, 0, 0}, "Z then X");

    // Tripling the quaternion multiplies its squared length by 9, which the inverse has to divide
    // out again.
    const ZV::Quaterniond scaled(aboutZ.x * 3, aboutZ.y * 3, aboutZ.z * 3, aboutZ.w * 3);
    ExpectNear(scaled.InverseRotate({0, 1, 0}), {1, 0, 0}, "length does not matter to the inverse");
    // A zero quaternion has no inverse; the result is the zero vector, not NaN.
    EXPECT_EQ(ZV::Quaterniond(0, 0, 0, 0).InverseRotate({1, 2, 3}), ZV::Vector3d(0, 0, 0));

    // A length this close to zero collapses to all zeros instead of being scaled up to one.
    ZV::Quaterniond tiny(1e-17, 0, 0, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny, ZV::Quaterniond(0, 0, 0, 0));

    const ZV::Frame3d frame{{10, 0, 0}, aboutZ};
    // The rotation comes before the offset: (1, 0, 0) turns to (0, 1, 0), then the origin adds 10
    // in x.
    ExpectNear(frame.ToWorldPoint({1, 0, 0}), {10, 1, 0}, "frame to world");
    ExpectNear(frame.ToFramePoint({10, 1, 0}), {1, 0, 0}, "world to frame");
}

} // namespace
