// The sculpt stamper's spatial index after strokes end: long strokes that raise, lower and remesh the
// surface (freeing triangle ids and taking them again elsewhere), each ended by a refit (alone, or
// beside the taking of the stroke's undo record, as the sculpt tool ends a stroke), leave the vertex
// search and the brush's ray answering exactly as an exhaustive search of the mesh does; the vertex
// search does so during the next stroke too, when vertices move back past where they were.

#include "Changes/MeshRegionChange.h"
#include "Sculpting/MeshSculptStamper.h"

#include "Generators/SphereGenerator.h"
#include "Intersection/IntrRay3Triangle3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace
{
using UE::Geometry::FDynamicMesh3;

constexpr double SphereRadius = 10.0;

struct FStroke
{
    const char* Name;
    double StartAngle;
    double AngleStep;
    double Sign; // 1 raises the surface, -1 lowers it
    double RemeshEdgeLength;
    bool bRecorded; // ended as the tool ends a stroke: its record taken while the index is refitted
    int32 Stamps = 30;
};

// A stroke along a meridian, each stamp centred where the brush's ray meets the surface; returns the centres.
std::vector<FVector3d> ApplyStroke(FMeshSculptStamper& Stamper, const FStroke& Stroke, int32 Stamps)
{
    std::vector<FVector3d> Centres;
    for (int32 Index = 0; Index < Stamps; ++Index)
    {
        FMeshSculptStamp Stamp;
        const double Angle = Stroke.StartAngle + Stroke.AngleStep * Index;
        const FVector3d Out(std::sin(Angle), 0.0, std::cos(Angle));
        FVector3d Normal;
        if (!Stamper.FindHit(FRay(Out * 4.0 * SphereRadius, -Out), false, Stamp.Center, Normal))
            Stamp.Center = Out * SphereRadius;
        Centres.push_back(Stamp.Center);
        Stamp.Direction = Out * Stroke.Sign;
        Stamp.Radius = 2.5;
        Stamp.Strength = 0.8;
        Stamp.RemeshEdgeLength = Stroke.RemeshEdgeLength;
        Stamper.ApplyStamp(Stamp);
    }
    return Centres;
}

std::vector<int32> BruteForceSphere(const FDynamicMesh3& Mesh, const FVector3d& Center, double Radius)
{
    std::vector<int32> Inside;
    for (int32 VertexID : Mesh.VertexIndicesItr())
        if (FVector3d::DistSquared(Mesh.GetVertex(VertexID), Center) < Radius * Radius)
            Inside.push_back(VertexID);
    return Inside;
}

bool BruteForceHit(const FDynamicMesh3& Mesh, const FRay& Ray, double& NearestT)
{
    NearestT = std::numeric_limits<double>::max();
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(TriangleID, A, B, C);
        double T = 0.0, U = 0.0, V = 0.0;
        if (UE::Geometry::FIntrRay3Triangle3d::Intersect(Ray.Origin, Ray.Direction, A, B - A, C - A, T, U, V))
            NearestT = std::min(NearestT, T);
    }
    return NearestT < std::numeric_limits<double>::max();
}

// Rays are checked only right after a refit: during a stroke the ray finds the triangles that moved
// within the search's slack where the tree last saw them.
void ExpectExactQueries(FMeshSculptStamper& Stamper, const FDynamicMesh3& Mesh, const std::vector<FVector3d>& StrokeCentres, bool bRays)
{
    std::mt19937 Random(17);
    std::uniform_real_distribution<double> Unit(-1.0, 1.0);
    for (size_t Index = 0; Index < 40 + StrokeCentres.size(); ++Index)
    {
        // Where the last stroke went, and around the band all the strokes changed.
        const FVector3d Center = Index < StrokeCentres.size()
                                     ? StrokeCentres[Index]
                                     : FVector3d(Unit(Random) * 8.0, Unit(Random) * 3.0, Unit(Random) * 8.0).GetSafeNormal() * (SphereRadius + 1.0 + Unit(Random));
        const double Radius = 1.0 + 2.0 * std::abs(Unit(Random));
        std::vector<int32> Found;
        Stamper.FindVerticesInSphere(Center, Radius, Found);
        std::sort(Found.begin(), Found.end());
        EXPECT_EQ(Found, BruteForceSphere(Mesh, Center, Radius)) << "sphere " << Index;
        if (!bRays)
            continue;

        const FRay Ray(Center * 3.0, (FVector3d(Unit(Random), Unit(Random), Unit(Random)) - Center * 3.0).GetSafeNormal());
        double ExpectedT = 0.0;
        FVector3d Hit, Normal;
        const bool bExpected = BruteForceHit(Mesh, Ray, ExpectedT);
        ASSERT_EQ(Stamper.FindHit(Ray, true, Hit, Normal), bExpected) << "ray " << Index;
        if (bExpected)
        {
            EXPECT_EQ(Hit, Ray.Origin + Ray.Direction * ExpectedT) << "ray " << Index;
        }
    }
}
} // namespace

TEST(MeshSculptStamperSpatialTest, QueriesAfterLongRemeshingStrokesMatchAnExhaustiveSearch)
{
    UE::Geometry::FSphereGenerator Sphere;
    Sphere.Radius = SphereRadius;
    Sphere.NumPhi = 80;
    Sphere.NumTheta = 120;
    FDynamicMesh3 Mesh(&Sphere.Generate());
    FMeshSculptStamper Stamper(&Mesh);
    const double EdgeLength = Stamper.GetInitialMeanEdgeLength();
    // Each stroke goes over the one before it, so the refits meet their own work; the fourth takes
    // the spike the third raised back down, past where the tree of the third's refit holds it.
    const FStroke Strokes[] = {{"raising, remeshing finer", -0.6, 0.04, 1.0, 0.5 * EdgeLength, false},
                               {"raising, remeshing coarser", -0.5, 0.04, 1.0, 1.5 * EdgeLength, true},
                               {"raising a spike in one place", 0.3, 0.0, 1.0, 0.0, true},
                               {"lowering the spike", 0.3, 0.0, -1.0, 0.0, false},
                               // Within the slack: until the end's refit the ray meets these where the tree last saw them.
                               {"a light touch elsewhere", 1.2, 0.0, 1.0, 0.0, true, 2}};
    FMeshRegionChangeRecorder Recorder;
    for (const FStroke& Stroke : Strokes)
    {
        SCOPED_TRACE(Stroke.Name);
        if (Stroke.bRecorded)
        {
            Recorder.Begin(&Mesh);
            Stamper.SetChangeRecorder(&Recorder);
        }
        const std::vector<FVector3d> Centres = ApplyStroke(Stamper, Stroke, Stroke.Stamps);
        ExpectExactQueries(Stamper, Mesh, Centres, false);
        if (Stroke.bRecorded)
        {
            const std::unique_ptr<FMeshRegionChange> Change = Stamper.EndRecordedStroke(Recorder);
            ASSERT_NE(Change, nullptr);
            EXPECT_EQ(Change->ChangesTopology(), Stroke.RemeshEdgeLength > 0.0);
        }
        else
        {
            Stamper.RefitSpatial();
        }
        ExpectExactQueries(Stamper, Mesh, Centres, true);
    }
    EXPECT_TRUE(Mesh.CheckValidity(false));
}
