// The view record against views drawn by the renderer's camera (perspective and orthographic), and
// automatic placement against a few camera set-ups over the ground plane.

#include "SceneView/ZVAutoPlacement.h"
#include "SceneView/ZVSceneViewInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The viewport is fixed at 800 by 600, which makes (400, 300) the centre pixel that the tests rely
// on.
FSceneViewDesc MakeDesc(const FVector& Location, const FRotator& Rotation, bool bOrthographic = false)
{
    FSceneViewDesc Desc;
    Desc.Location = Location;
    Desc.Rotation = Rotation;
    Desc.ViewportSize = FIntPoint(800, 600);
    Desc.bOrthographic = bOrthographic;
    return Desc;
}

FZVSceneViewInfo MakeViewInfo(const FSceneViewDesc& Desc)
{
    // The view is local and gone when the function returns, so the record has to hold everything
    // it needs for later projections.
    const FSceneView View(Desc);
    FZVSceneViewInfo Info;
    Info.InitializeFromSceneView(&View);
    return Info;
}

// Built from the same description as the view record, so that placement gets a camera and a view
// that agree. Only position and orientation are set.
FViewCameraState MakeCamera(const FSceneViewDesc& Desc)
{
    FViewCameraState Camera;
    Camera.Position = Desc.Location;
    Camera.Orientation = Desc.Rotation.Quaternion();
    return Camera;
}
} // namespace

TEST(SceneViewInfo, PixelsAndRaysAgreeWithTheDrawnView)
{
    const FSceneViewDesc Desc = MakeDesc(FVector(-300, 40, 120), FRotator(-25, 30, 0));
    const FZVSceneViewInfo Info = MakeViewInfo(Desc);
    // The X axis is the viewing direction; the centre pixel's ray must run along it.
    const FVector Forward = Desc.Rotation.Quaternion().GetAxisX();

    const FRay Center = Info.PixelToWorldRay(FVector2D(400, 300));
    EXPECT_TRUE(Center.Origin.Equals(Desc.Location, 1e-9));
    EXPECT_TRUE(Center.Direction.Equals(Forward, 1e-9)) << Center.Direction.ToString();

    // A pixel beyond the left edge gives the edge's ray.
    const FRay Left = Info.PixelToWorldRay(FVector2D(-50, 120));
    const FRay Edge = Info.PixelToWorldRay(FVector2D(0, 120));
    EXPECT_TRUE(Left.Direction.Equals(Edge.Direction, 1e-12));

    // A world point on a pixel's ray projects back to that pixel, as the renderer would draw it.
    for (const FVector2D Pixel : {FVector2D(10, 20), FVector2D(400, 300), FVector2D(790, 580)})
    {
        const FRay Ray = Info.PixelToWorldRay(Pixel);
        // The distance of 750 is arbitrary: any point in front of the camera on this ray falls on
        // the same pixel.
        const FVector Point = Ray.Origin + Ray.Direction * 750.0;
        EXPECT_TRUE(Info.WorldToPixel(Point).Equals(Pixel, 1e-6)) << Pixel.ToString();
        FVector2D Drawn;
        // The description projects without using Info, so an error that cancels out between Info's
        // two conversions is still caught here.
        ASSERT_TRUE(Desc.ProjectWorldToPixel(Point, Drawn));
        EXPECT_TRUE(Drawn.Equals(Pixel, 1e-6));
    }

    // Inside means strictly inside the rectangle.
    const FVector2D Projected = Info.WorldToPixel(Center.Origin + Center.Direction * 500.0);
    EXPECT_TRUE(Projected.Equals(FVector2D(400, 300), 1e-9));
    const FRay JustOutside = Info.PixelToWorldRay(FVector2D(0, 300));
    // The Y axis points right, so subtracting a little of it tilts the left edge's ray outwards.
    // At distance 500 the point lies 0.5 units beyond the edge, which keeps the check clear of
    // rounding.
    const FVector Outside = JustOutside.Origin + (JustOutside.Direction - Desc.Rotation.Quaternion().GetAxisY() * 1e-3) * 500.0;
    EXPECT_FALSE(Info.IsWorldPointInViewport(Outside));
    EXPECT_TRUE(Info.IsWorldPointInViewport(Center.Origin + Center.Direction * 500.0));
    // This point is behind the camera: along the view direction it lies at -500 + 1000 * sin(-25
    // degrees), about -923.
    EXPECT_FALSE(Info.IsWorldPointInViewport(Center.Origin - Center.Direction * 500.0 + FVector(0, 0, 1000)));
}

TEST(SceneViewInfo, OrthographicRaysAreParallel)
{
    // A pitch of -90 looks straight down from a height of 1000.
    const FSceneViewDesc Desc = MakeDesc(FVector(0, 0, 1000), FRotator(-90, 0, 0), true);
    const FZVSceneViewInfo Info = MakeViewInfo(Desc);
    const FRay A = Info.PixelToWorldRay(FVector2D(100, 100));
    const FRay B = Info.PixelToWorldRay(FVector2D(700, 500));
    EXPECT_TRUE(A.Direction.Equals(FVector(0, 0, -1), 1e-9));
    EXPECT_TRUE(B.Direction.Equals(FVector(0, 0, -1), 1e-9));
    // In this projection the pixel moves the ray's origin and leaves its direction alone.
    EXPECT_GT(FVector::Distance(A.Origin, B.Origin), 100.0);
    // The ray is vertical, so the ground point below its origin has the same X and Y and must
    // project to the same pixel.
    const FVector OnGround(A.Origin.X, A.Origin.Y, 0);
    EXPECT_TRUE(Info.WorldToPixel(OnGround).Equals(FVector2D(100, 100), 1e-6));
}

TEST(SceneViewInfo, AnEmptyRecordGivesZeroes)
{
    const FZVSceneViewInfo Info;
    EXPECT_FALSE(Info.IsValid());
    // The result must be a finite pixel even though no view was read. Zero is also a real pixel,
    // so IsValid is what tells the two apart.
    EXPECT_TRUE(Info.WorldToPixel(FVector(10, 20, 30)).Equals(FVector2D(0, 0)));
}

TEST(AutoPlacement, LandsOnTheGroundAheadOfTheCamera)
{
    const FBox Bounds(FVector(-50, -50, 0), FVector(50, 50, 100));
    // Half the diagonal of the cube with side 100, about 86.6.
    const double R = 0.5 * std::sqrt(3.0) * 100.0;
    struct FCase
    {
        const char* Name;
        FVector Location;
        FRotator Rotation;
        bool bSweepFinds;  // false: the fallback 5R ahead, then R further
    };
    // The first two cameras can see the ground ahead of them. The other two, one pitched up by 60
    // degrees and one below the plane, get the fallback position.
    const FCase Cases[] = {
        {"above, looking down", FVector(0, 0, 500), FRotator(-20, 0, 0), true},
        {"above, turned", FVector(200, -100, 300), FRotator(-10, 90, 0), true},
        {"looking at the sky", FVector(0, 0, 100), FRotator(60, 0, 0), false},
        {"under the ground", FVector(0, 0, -100), FRotator(0, 45, 0), false},
    };
    for (const FCase& Case : Cases)
    {
        const FSceneViewDesc Desc = MakeDesc(Case.Location, Case.Rotation);
        const FZVSceneViewInfo Info = MakeViewInfo(Desc);
        const FViewCameraState Camera = MakeCamera(Desc);
        const FVector Result = ZV::FindAutoPlacementLocation(Camera, Info, nullptr, Bounds, FVector(0, 0, 0), {});
        EXPECT_NEAR(Result.Z, 0.0, 1e-6) << Case.Name;
        const FVector Forward = Camera.Forward();
        // Deliberately not normalised: its length is the cosine of the pitch, so a steep view
        // shortens the fallback distance below.
        const FVector Flat = FVector(Forward.X, Forward.Y, 0);
        if (Case.bSweepFinds)
        {
            const FVector Ahead = Result - FVector(Case.Location.X, Case.Location.Y, 0);
            // The cross product below is also zero for a point straight behind the camera; this
            // check rules that out.
            EXPECT_GT(FVector::DotProduct(Ahead, Flat), 0.0) << Case.Name;
            EXPECT_NEAR(FVector::CrossProduct(Ahead.GetSafeNormal(), Flat.GetSafeNormal()).Size(), 0.0, 1e-9) << Case.Name;
            // Result is an offset for the bounds. Their base is at Z 0, so the placed box stands
            // on the ground.
            const FBox Placed(Bounds.Min + Result, Bounds.Max + Result);
            EXPECT_DOUBLE_EQ(ZV::ComputePlacementScore(Info, Placed), 1.0) << Case.Name << ": the whole object in view";
        }
        else
        {
            // Five radii plus one make 6R, about 519.6. For the sky case Flat has length 0.5, so
            // the object lands at about (259.8, 0, 0).
            const FVector Expected = FVector(Case.Location.X, Case.Location.Y, 0) + Flat * (6.0 * R);
            EXPECT_TRUE(Result.Equals(Expected, 1e-6)) << Case.Name << " " << Result.ToString();
        }
    }
}

TEST(AutoPlacement, TheResultAlwaysPassesThroughTheSnapFunction)
{
    const FSceneViewDesc Desc = MakeDesc(FVector(0, 0, 500), FRotator(-20, 0, 0));
    int Calls = 0;
    // Rounds X and Y to multiples of 100 and keeps Z, so a snapped result can be told from a raw
    // one.
    const auto Snap = [&Calls](const FVector& P) {
        ++Calls;
        return FVector(std::round(P.X / 100.0) * 100.0, std::round(P.Y / 100.0) * 100.0, P.Z);
    };
    const FVector Result = ZV::FindAutoPlacementLocation(MakeCamera(Desc), MakeViewInfo(Desc), nullptr,
                                                         FBox(FVector(-50, -50, 0), FVector(50, 50, 100)), FVector(0, 0, 0), Snap);
    // Snapping happens once per placement, not for each position that was tried.
    EXPECT_EQ(Calls, 1);
    EXPECT_DOUBLE_EQ(std::fmod(Result.X, 100.0), 0.0);
    // The camera stands at Y 0 and looks along X, so neither the search nor the rounding moves the
    // object sideways.
    EXPECT_DOUBLE_EQ(Result.Y, 0.0);
}
