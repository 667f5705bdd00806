// The deformers against their closed forms at sampled vertices, their clamps, and the seeded noise.
#include "GeneratedMeshDeformersLibrary.h"

#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace UE::Geometry;

namespace
{
// Loose vertices at Points, one triangle over the first three so the mesh is not empty.
UGeneratedMesh* MakePoints(const std::vector<FVector>& Points)
{
    // The points are appended to an empty mesh, so vertex ids follow the order of Points. The ids
    // passed to ExpectVertex rely on that.
    UGeneratedMesh* Generated = NewObject<UGeneratedMesh>(GetTransientPackage());
    Generated->EditMeshInPlace([&](FDynamicMesh3& Mesh) {
        for (const FVector& Point : Points)
            Mesh.AppendVertex(Point);
    });
    return Generated;
}

void ExpectVertex(const UGeneratedMesh& Mesh, int32 VertexID, const FVector& Expected)
{
    const FVector Actual = Mesh.GetMesh().GetVertex(VertexID);
    // The tolerance leaves room for rounding in the float parameters, such as pi / 4 below.
    EXPECT_NEAR((Actual - Expected).Size(), 0.0, 1e-5) << "vertex " << VertexID << ": " << Actual.X << " " << Actual.Y << " " << Actual.Z;
}

TEST(GeneratedMeshDeformers, SineWavesMatchTheirClosedForms)
{
    const double HalfPi = std::numbers::pi / 2.0;
    UGeneratedMesh* Wave = MakePoints({{HalfPi, 0, 0}, {0, 0, 0}});
    // The two directions are deliberately not unit vectors and must count as directions alone. The
    // vertex at pi / 2 then rises by 10 * sin(pi / 2) = 10; taken at full length they would give
    // 10 * sin(3 * pi / 2) * 2 = -20. The call also returns the mesh it was given.
    EXPECT_EQ(UGeneratedMeshDeformersLibrary::DeformMeshAxisSinWave1D(Wave, 10.0f, 1.0f, 0.0f, FVector(3, 0, 0), FVector(0, 0, 2)), Wave);
    ExpectVertex(*Wave, 0, {HalfPi, 0, 10});
    ExpectVertex(*Wave, 1, {0, 0, 0});

    UGeneratedMesh* Radial = MakePoints({{2, 0, 0}, {0, 0, 5}});
    // The first vertex is 2 away from the axis and moves outwards by the full magnitude, as sin(2
    // * pi / 4) = 1 gives, from 2 to 3.
    UGeneratedMeshDeformersLibrary::DeformMeshAxisSinWaveRadial(Radial, 1.0f, 1.0f, float(std::numbers::pi / 4.0), FVector(0, 0, 1));
    ExpectVertex(*Radial, 0, {3, 0, 0});
    ExpectVertex(*Radial, 1, {0, 0, 5});  // on the axis there is no direction to move in
}

TEST(GeneratedMeshDeformers, NoiseRepeatsForASeedAndDiffersForAnother)
{
    // Each call deforms a new sphere, so nothing but the seed can make two results differ.
    // Positions are gathered in vertex-id order and can be compared one to one.
    const auto Deformed = [](int32 Seed) {
        UGeneratedMesh* Sphere = NewObject<UGeneratedMesh>(GetTransientPackage());
        Sphere->AppendSphere(50.0f, 16, 12);
        UGeneratedMeshDeformersLibrary::DeformMeshPerlinNoiseNormal(Sphere, 5.0f, 0.2f, FVector(0, 0, 0), Seed);
        std::vector<FVector> Positions;
        for (int32 VertexID : Sphere->GetMesh().VertexIndicesItr())
            Positions.push_back(Sphere->GetMesh().GetVertex(VertexID));
        return Positions;
    };
    const std::vector<FVector> First = Deformed(7);
    // The comparison is exact: a seed must repeat its result to the last bit, not just closely.
    EXPECT_EQ(First, Deformed(7));
    EXPECT_NE(First, Deformed(8));
    // A move of at most 5 cannot change the distance from the centre by more than 5, even where a
    // vertex normal is not quite radial. The small extra covers rounding.
    for (const FVector& P : First)
        EXPECT_LE(std::abs(P.Size() - 50.0), 5.0 + 1e-3) << "moved along the normal by at most the magnitude";
}

TEST(GeneratedMeshDeformers, SmoothingClampsItsArguments)
{
    struct FCase
    {
        float Alpha;
        int32 Iterations;
        bool bMoves;
    };
    // Alpha 0 and zero iterations must leave the box as it was, and so must -1, which would push
    // vertices away from their neighbours if it were not held at 0. Alpha 2 must still smooth.
    const FCase Cases[] = {{0.0f, 5, false}, {0.5f, 0, false}, {-1.0f, 3, false}, {2.0f, 1, true}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.Alpha << " x" << Case.Iterations);
        UGeneratedMesh* Box = NewObject<UGeneratedMesh>(GetTransientPackage());
        Box->AppendAxisBox(FVector(-1, -1, -1), FVector(1, 1, 1), 3, 3, 3);
        // A copy and not a reference, because the smoothing works on the mesh in place.
        const FDynamicMesh3 Before = Box->GetMesh();
        UGeneratedMeshDeformersLibrary::SmoothMeshUniform(Box, Case.Alpha, Case.Iterations);
        bool bMoved = false;
        // One changed vertex is enough. The comparison is exact, so the cases that must not move
        // allow no rounding drift either.
        for (int32 VertexID : Before.VertexIndicesItr())
            bMoved = bMoved || Before.GetVertex(VertexID) != Box->GetMesh().GetVertex(VertexID);
        EXPECT_EQ(bMoved, Case.bMoves);
    }
    // Alpha 1 puts a vertex on its neighbours' average; a vertex without neighbours goes to the origin.
    UGeneratedMesh* Points = MakePoints({{4, 4, 4}});
    // The first round already reaches the origin and the remaining ones have to keep the vertex
    // there.
    UGeneratedMeshDeformersLibrary::SmoothMeshUniform(Points, 1.0f, 1000);
    ExpectVertex(*Points, 0, {0, 0, 0});
    // A null mesh is handed back as null and not dereferenced.
    EXPECT_EQ(UGeneratedMeshDeformersLibrary::SmoothMeshUniform(nullptr, 1.0f, 1), nullptr);
}
}
