// Sections for the section tool against closed forms: a square cap, a ring with its hole, two
// pieces, a plane that misses, a scaled object, and the inscribed-circle search on its own.

#include "Tools/Section/QKSectionCurves.h"

#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "Generators/GridBoxMeshGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace UE::Geometry;

namespace
{
FDynamicMesh3 MakeBox(const FVector3d& Center, double HalfSide)
{
    FGridBoxMeshGenerator Box;
    Box.Box = FOrientedBox3d(Center, FVector3d(HalfSide, HalfSide, HalfSide));
    Box.EdgeVertices = FIndex3i(4, 4, 4);
    return FDynamicMesh3(&Box.Generate());
}

void Append(FDynamicMesh3& Mesh, FDynamicMesh3 Other, bool bInvert)
{
    if (bInvert)
        Other.ReverseOrientation();
    FMeshIndexMappings Mappings;
    FDynamicMeshEditor(&Mesh).AppendMesh(&Other, Mappings);
}

const QK::FQKCircle2& Largest(const std::vector<QK::FQKCircle2>& Circles)
{
    return *std::max_element(Circles.begin(), Circles.end(), [](const auto& A, const auto& B) { return A.Radius < B.Radius; });
}

std::vector<ZV::Segment2d> Polygon(std::initializer_list<ZV::Vector2d> Points)
{
    std::vector<ZV::Vector2d> Corners(Points);
    std::vector<ZV::Segment2d> Segments;
    for (size_t Index = 0; Index < Corners.size(); ++Index)
        Segments.push_back(ZV::Segment2d::FromPoints(Corners[Index], Corners[(Index + 1) % Corners.size()]));
    return Segments;
}
} // namespace

TEST(SectionCurvesTests, SquareCap)
{
    FDynamicMesh3 Mesh = MakeBox(FVector3d(0, 0, 0), 10);
    QK::FQKSectionResult Result;
    ASSERT_TRUE(QK::ComputeSectionCurves(Mesh, FTransform::Identity, FFrame3d(FVector3d(0, 0, 1)), Result));
    ASSERT_EQ(Result.Curves.size(), 1u);
    const QK::FQKSectionCurve& Curve = *Result.Curves[0];
    EXPECT_NEAR(Curve.Area, 400.0, 1e-6);
    EXPECT_NEAR(Curve.Perimeter, 80.0, 1e-6);
    EXPECT_NEAR(Curve.EnclosingCircle.Radius, 10.0 * std::sqrt(2.0), 1e-6);
    EXPECT_TRUE(Curve.Holes.empty());
    ASSERT_FALSE(Curve.CandidateCircles.empty());
    const QK::FQKCircle2& Inscribed = Largest(Curve.CandidateCircles);
    EXPECT_NEAR(Inscribed.Radius, 10.0, 1e-5);
    EXPECT_NEAR(ZV::Distance(Inscribed.Center, ZV::Vector2d{0, 0}), 0.0, 1e-5);
    for (const QK::FQKCircle2& Candidate : Curve.CandidateCircles)
        EXPECT_GT(Candidate.Radius, 1e-6) << "corners give no candidates";
    // The cap and nothing else carries group 1; the cut mesh keeps no vertex above the plane.
    int32 CapTriangles = 0;
    for (const int32 Triangle : Mesh.TriangleIndicesItr())
        CapTriangles += Mesh.GetTriangleGroup(Triangle) == 1 ? 1 : 0;
    EXPECT_GT(CapTriangles, 0);
    for (const int32 Vertex : Mesh.VertexIndicesItr())
        EXPECT_LE(Mesh.GetVertex(Vertex).Z, 1.0 + 1e-5);
}

TEST(SectionCurvesTests, RingHoleAndTwoPieces)
{
    // A box with a box-shaped cavity: the cap is a square ring.
    FDynamicMesh3 Hollow = MakeBox(FVector3d(0, 0, 0), 10);
    Append(Hollow, MakeBox(FVector3d(0, 0, 0), 5), true);
    QK::FQKSectionResult Ring;
    ASSERT_TRUE(QK::ComputeSectionCurves(Hollow, FTransform::Identity, FFrame3d(FVector3d(0, 0, 0.5)), Ring));
    ASSERT_EQ(Ring.Curves.size(), 1u);
    const QK::FQKSectionCurve& Curve = *Ring.Curves[0];
    EXPECT_NEAR(Curve.Area, 400.0 - 100.0, 1e-6);
    EXPECT_NEAR(Curve.Perimeter, 80.0, 1e-6);
    ASSERT_EQ(Curve.Holes.size(), 1u);
    EXPECT_NEAR(Curve.Holes[0].Area, 100.0, 1e-6);
    EXPECT_NEAR(Curve.Holes[0].InscribedCircle.Radius, 5.0, 1e-5);
    ASSERT_FALSE(Curve.CandidateCircles.empty());
    for (const QK::FQKCircle2& Candidate : Curve.CandidateCircles)
    {
        const double Reach = std::max(std::abs(Candidate.Center.x), std::abs(Candidate.Center.y));
        EXPECT_GE(Reach, 5.0 - 1e-6) << "candidates lie in the ring's material";
        // The widest spot of a ring 5 wide is in its corners: a circle touching both outer sides and
        // the inner corner, of radius 5 (2 - √2).
        EXPECT_LE(Candidate.Radius, 5.0 * (2.0 - std::sqrt(2.0)) + 1e-5);
    }

    FDynamicMesh3 TwoBoxes = MakeBox(FVector3d(-30, 0, 0), 10);
    Append(TwoBoxes, MakeBox(FVector3d(30, 0, 0), 10), false);
    QK::FQKSectionResult Pieces;
    ASSERT_TRUE(QK::ComputeSectionCurves(TwoBoxes, FTransform::Identity, FFrame3d(FVector3d(0, 0, 1)), Pieces));
    ASSERT_EQ(Pieces.Curves.size(), 2u);
    std::set<int32> Groups;
    for (const int32 Triangle : TwoBoxes.TriangleIndicesItr())
        Groups.insert(TwoBoxes.GetTriangleGroup(Triangle));
    EXPECT_EQ(Groups, (std::set<int32>{0, 1, 2}));
}

TEST(SectionCurvesTests, MissedPlaneAndScaledObject)
{
    FDynamicMesh3 Missed = MakeBox(FVector3d(0, 0, 0), 10);
    QK::FQKSectionResult None;
    EXPECT_FALSE(QK::ComputeSectionCurves(Missed, FTransform::Identity, FFrame3d(FVector3d(0, 0, 50)), None));
    EXPECT_TRUE(None.Curves.empty());

    // Scaled by 2 and moved: the world plane z = 21 cuts the mesh at its local z = 0.5.
    FDynamicMesh3 Scaled = MakeBox(FVector3d(0, 0, 0), 10);
    QK::FQKSectionResult Result;
    const FTransform Transform(FQuat::Identity, FVector(0, 0, 20), FVector(2, 2, 2));
    ASSERT_TRUE(QK::ComputeSectionCurves(Scaled, Transform, FFrame3d(FVector3d(0, 0, 21)), Result));
    ASSERT_EQ(Result.Curves.size(), 1u);
    EXPECT_NEAR(Result.Curves[0]->Area, 4 * 400.0, 1e-6);
    EXPECT_NEAR(Result.Curves[0]->Perimeter, 2 * 80.0, 1e-6);
    EXPECT_NEAR(Result.Curves[0]->EnclosingCircle.Radius, 20.0 * std::sqrt(2.0), 1e-6) << "circles in world units too";

    // Stretched along X: a horizontal cut is a 40 by 20 rectangle; the diagonal plane x + y = 0 cuts
    // a 20 sqrt(2) by 20 one (a normal taken against the scale would cut another plane).
    struct FCase
    {
        const char* Name;
        FVector3d Normal;
        double Area, Perimeter, Radius;
    };
    for (const FCase& Case : {FCase{"horizontal", FVector3d(0, 0, 1), 800.0, 120.0, std::sqrt(500.0)},
                              FCase{"diagonal", FVector3d(1, 1, 0), 400.0 * std::sqrt(2.0), 40.0 * std::sqrt(2.0) + 40.0, std::sqrt(300.0)}})
    {
        SCOPED_TRACE(Case.Name);
        FDynamicMesh3 Stretched = MakeBox(FVector3d(0, 0, 0), 10);
        QK::FQKSectionResult StretchedResult;
        ASSERT_TRUE(QK::ComputeSectionCurves(Stretched, FTransform(FQuat::Identity, FVector(0, 0, 0), FVector(2, 1, 1)),
                                             FFrame3d(FVector3d(0, 0, 0), Case.Normal.GetSafeNormal()), StretchedResult));
        ASSERT_EQ(StretchedResult.Curves.size(), 1u);
        EXPECT_NEAR(StretchedResult.Curves[0]->Area, Case.Area, 1e-6);
        EXPECT_NEAR(StretchedResult.Curves[0]->Perimeter, Case.Perimeter, 1e-6);
        EXPECT_NEAR(StretchedResult.Curves[0]->EnclosingCircle.Radius, Case.Radius, 1e-6);
    }

    // A zero scale along the plane normal does not divide by zero.
    FDynamicMesh3 Flat = MakeBox(FVector3d(0, 0, 0), 10);
    QK::FQKSectionResult FlatResult;
    QK::ComputeSectionCurves(Flat, FTransform(FQuat::Identity, FVector(0, 0, 0), FVector(1, 1, 0)), FFrame3d(FVector3d(0, 0, 0)), FlatResult);
    for (const auto& Curve : FlatResult.Curves)
        EXPECT_TRUE(std::isfinite(Curve->Area) && std::isfinite(Curve->EnclosingCircle.Radius));
}

TEST(SectionCurvesTests, MaxInscribedCircleEdgeCases)
{
    // Fewer than three segments, and outlines that collapse to a point, give the default circle.
    for (const auto& Segments : {Polygon({{0, 0}, {1, 0}}), Polygon({{2, 2}, {2, 2}, {2, 2}})})
    {
        const QK::FQKCircle2 Circle = QK::ComputeMaxInscribedCircle(Segments, nullptr);
        EXPECT_EQ(Circle.Radius, 1.0);
        EXPECT_EQ(Circle.Center.x, 0.0);
    }
    // A 4 x 2 rectangle holds a circle of radius 1.
    std::vector<QK::FQKCircle2> Candidates;
    const QK::FQKCircle2 Circle = QK::ComputeMaxInscribedCircle(Polygon({{0, 0}, {4, 0}, {4, 2}, {0, 2}}), &Candidates);
    EXPECT_NEAR(Circle.Radius, 1.0, 1e-6);
    EXPECT_NEAR(Circle.Center.y, 1.0, 1e-6);
    EXPECT_FALSE(Candidates.empty());

    // A square whose sides are split in two: the centre is nearest to the four split points.
    Candidates.clear();
    const QK::FQKCircle2 Split = QK::ComputeMaxInscribedCircle(
        Polygon({{-30, -30}, {0, -30}, {30, -30}, {30, 0}, {30, 30}, {0, 30}, {-30, 30}, {-30, 0}}), &Candidates);
    EXPECT_NEAR(Split.Radius, 30.0, 1e-5);
    EXPECT_NEAR(ZV::Distance(Split.Center, ZV::Vector2d{0, 0}), 0.0, 1e-5);
}
