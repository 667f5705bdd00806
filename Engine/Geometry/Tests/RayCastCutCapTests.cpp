// A ray at a plane-cut box finds the flat cap the cut left, not the face behind it.

#include "Generators/GridBoxMeshGenerator.h"
#include "Operations/MeshPlaneCut.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <gtest/gtest.h>

using namespace UE::Geometry;

TEST(DynamicMeshAABBTree3, RaysHitTheFlatCapOfACutBox)
{
    FGridBoxMeshGenerator Generator;
    Generator.Box = FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(30, 30, 30));
    FDynamicMesh3 Mesh(&Generator.Generate());
    FMeshPlaneCut Cut(&Mesh, FVector3d(0, 0, 0), FVector3d(-1, 0, 0));
    ASSERT_TRUE(Cut.Cut());
    ASSERT_TRUE(Cut.HoleFill());
    FDynamicMeshAABBTree3 Tree(&Mesh);
    const FRay3d Ray(FVector3d(-500, 0, 0), FVector3d(1, -0.04, -0.04).GetSafeNormal());
    const int32_t Hit = Tree.FindNearestHitTriangle(Ray);
    ASSERT_GE(Hit, 0);
    EXPECT_NEAR(Mesh.GetTriCentroid(Hit).X, 0.0, 1e-6);
}
