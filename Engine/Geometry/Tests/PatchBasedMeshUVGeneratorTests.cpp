// The automatic UV layout on closed meshes of different kinds (a box with sharp edges, a sphere, a
// torus, which no single chart can flatten): every triangle laid out, none turned over, no two
// overlapping, all inside the unit square; and the chart packer on its own.
#include "MeshTestUtil.h"
#include "UVLayoutTestUtil.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "Parameterization/PatchBasedMeshUVGenerator.h"
#include "Parameterization/UVChartPacker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace UE::Geometry;

namespace
{
FDynamicMesh3 MakeTorus(double MajorRadius, double MinorRadius, int32_t Around, int32_t Tube)
{
    FDynamicMesh3 Mesh;
    for (int32_t I = 0; I < Around; ++I)
        for (int32_t J = 0; J < Tube; ++J)
        {
            const double U = 2 * std::numbers::pi * I / Around, V = 2 * std::numbers::pi * J / Tube;
            const double R = MajorRadius + MinorRadius * std::cos(V);
            Mesh.AppendVertex(FVector3d(R * std::cos(U), R * std::sin(U), MinorRadius * std::sin(V)));
        }
    const auto Id = [&](int32_t I, int32_t J) { return (I % Around) * Tube + (J % Tube); };
    for (int32_t I = 0; I < Around; ++I)
        for (int32_t J = 0; J < Tube; ++J)
        {
            Mesh.AppendTriangle(Id(I, J), Id(I + 1, J), Id(I, J + 1));
            Mesh.AppendTriangle(Id(I + 1, J), Id(I + 1, J + 1), Id(I, J + 1));
        }
    return Mesh;
}

struct FMeshCase
{
    const char* Name;
    std::function<FDynamicMesh3()> Make;
    int32_t PatchCount;
};
} // namespace

TEST(PatchBasedMeshUVGenerator, LaysOutClosedMeshesWithoutFlipsOrOverlaps)
{
    const FMeshCase Cases[] = {
        {"box", [] { FGridBoxMeshGenerator G; G.Box = FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(20, 10, 5)); G.EdgeVertices = FIndex3i(10, 6, 4); return FDynamicMesh3(&G.Generate()); }, 100},
        {"sphere", [] { FSphereGenerator G; G.Radius = 5; G.NumPhi = 24; G.NumTheta = 48; return FDynamicMesh3(&G.Generate()); }, 20},
        {"torus", [] { return MakeTorus(10, 3, 64, 24); }, 100},
        {"torus, one patch asked", [] { return MakeTorus(10, 3, 32, 12); }, 1},
    };
    for (const FMeshCase& Case : Cases)
    {
        FDynamicMesh3 Mesh = Case.Make();
        Mesh.EnableAttributes();
        FDynamicMeshUVOverlay& UVs = *Mesh.Attributes()->PrimaryUV();
        FPatchBasedMeshUVGenerator Generator;
        Generator.TargetPatchCount = Case.PatchCount;
        Generator.NormalSmoothingRounds = 5;
        const FPatchBasedMeshUVGenerator::FResult Result = Generator.AutoComputeUVs(Mesh, UVs);
        ASSERT_TRUE(Result.bSuccess) << Case.Name;
        EXPECT_EQ(UVLayoutTestUtil::CountBadUVTriangles(Mesh, UVs), 0) << Case.Name;
        EXPECT_EQ(UVLayoutTestUtil::CountOverlaps(Mesh, UVs), 0) << Case.Name;
        EXPECT_FALSE(UVLayoutTestUtil::OutsideUnitSquare(Mesh, UVs)) << Case.Name;
        EXPECT_GT(Result.NumCharts, 1) << Case.Name; // none of these is a disc
        EXPECT_GT(Result.PackingEfficiency, 0.4) << Case.Name << " " << Result.NumCharts << " charts";
        EXPECT_TRUE(UVs.CheckValidity()) << Case.Name;
    }
}

TEST(PatchBasedMeshUVGenerator, KeepsFlatFacesWholeAndCopesWithFreeIdsAndCollapsedGeometry)
{
    // A box's six faces are flat: whatever the seeds, merging leaves one chart per face at most a few.
    FGridBoxMeshGenerator G;
    G.Box = FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(5, 5, 5));
    FDynamicMesh3 Mesh(&G.Generate());
    // Free ids: remove a few triangles (an open box still lays out).
    Mesh.RemoveTriangle(3);
    Mesh.RemoveTriangle(40);
    Mesh.EnableAttributes();
    FDynamicMeshUVOverlay& UVs = *Mesh.Attributes()->PrimaryUV();
    FPatchBasedMeshUVGenerator Generator;
    const FPatchBasedMeshUVGenerator::FResult Result = Generator.AutoComputeUVs(Mesh, UVs);
    ASSERT_TRUE(Result.bSuccess);
    EXPECT_LE(Result.NumCharts, 8);
    EXPECT_EQ(UVLayoutTestUtil::CountBadUVTriangles(Mesh, UVs), 0);
    EXPECT_EQ(UVLayoutTestUtil::CountOverlaps(Mesh, UVs), 0);
    // Flat faces flatten without stretch, so the box's faces keep their relative sizes: efficiency is high.
    EXPECT_GT(Result.PackingEfficiency, 0.6);

    // Geometry collapsed to one point: nothing can be flattened, yet the layout ends and sets every triangle.
    FDynamicMesh3 Collapsed = MeshTestUtil::MakeGrid(6, 6);
    for (int32_t Vid : Collapsed.VertexIndicesItr()) Collapsed.SetVertex(Vid, FVector3d(1, 2, 3));
    Collapsed.EnableAttributes();
    ASSERT_TRUE(Generator.AutoComputeUVs(Collapsed, *Collapsed.Attributes()->PrimaryUV()).bSuccess);
    for (int32_t Tid : Collapsed.TriangleIndicesItr()) EXPECT_TRUE(Collapsed.Attributes()->PrimaryUV()->IsSetTriangle(Tid));

    FProgressCancel Cancel;
    Cancel.CancelF = [] { return true; };
    const FPatchBasedMeshUVGenerator::FResult Cancelled = Generator.AutoComputeUVs(Mesh, UVs, &Cancel);
    EXPECT_TRUE(Cancelled.bCancelled);
    EXPECT_EQ(UVLayoutTestUtil::CountBadUVTriangles(Mesh, UVs), 0); // the earlier layout is untouched
}

TEST(UVChartPacker, PacksTurnedChartsIntoTheSquareWithoutMirroringOrOverlap)
{
    // Rectangles of many sizes and shapes, each as two triangles with mesh winding.
    std::vector<FUVChart> Charts;
    for (int32_t I = 0; I < 60; ++I)
    {
        const double W = 1.0 + (I * 7 % 13), H = 1.0 + (I * 5 % 4);
        FUVChart C;
        C.UVs = {FVector2d(0, 0), FVector2d(0, H), FVector2d(W, 0), FVector2d(W, H)};
        C.Triangles = {FIndex3i(0, 1, 2), FIndex3i(2, 1, 3)};
        Charts.push_back(C);
    }
    const std::vector<FUVChart> Before = Charts;
    const double Efficiency = PackUVCharts(Charts);
    EXPECT_GT(Efficiency, 0.7);
    double Area = 0;
    for (size_t I = 0; I < Charts.size(); ++I)
    {
        const FUVChart& C = Charts[I];
        for (const FVector2d& P : C.UVs)
        {
            EXPECT_GE(P.X, 0.0);
            EXPECT_GE(P.Y, 0.0);
            EXPECT_LE(P.X, 1.0);
            EXPECT_LE(P.Y, 1.0);
        }
        for (const FIndex3i& T : C.Triangles)
        {
            const double O = UVLayoutTestUtil::Orientation(C.UVs[size_t(T.A)], C.UVs[size_t(T.B)], C.UVs[size_t(T.C)]);
            EXPECT_GT(O, 0) << "chart " << I << " mirrored";
            Area += O * 0.5;
        }
        // One common scale: every chart's side lengths keep their ratio to the first chart's.
        const double Scale = (C.UVs[1] - C.UVs[0]).Size() / (Before[I].UVs[1] - Before[I].UVs[0]).Size();
        const double Scale0 = (Charts[0].UVs[1] - Charts[0].UVs[0]).Size() / (Before[0].UVs[1] - Before[0].UVs[0]).Size();
        EXPECT_NEAR(Scale, Scale0, 1e-9);
    }
    EXPECT_NEAR(Area, Efficiency, 1e-9);
    for (size_t I = 0; I < Charts.size(); ++I)
        for (size_t J = I + 1; J < Charts.size(); ++J)
            for (const FIndex3i& A : Charts[I].Triangles)
                for (const FIndex3i& B : Charts[J].Triangles)
                    EXPECT_FALSE(UVLayoutTestUtil::InteriorsOverlap({Charts[I].UVs[size_t(A.A)], Charts[I].UVs[size_t(A.B)], Charts[I].UVs[size_t(A.C)]},
                                                                    {Charts[J].UVs[size_t(B.A)], Charts[J].UVs[size_t(B.B)], Charts[J].UVs[size_t(B.C)]}))
                        << I << " " << J;

    std::vector<FUVChart> Empty(2);
    EXPECT_EQ(PackUVCharts(Empty), 0.0);
}
