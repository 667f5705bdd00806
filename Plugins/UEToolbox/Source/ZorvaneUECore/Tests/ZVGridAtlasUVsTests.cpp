// Texel-exact atlas: island sizes in whole texels, shelf packing and the failure that changes nothing.

#include "ZVGridAtlasUVs.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace UE::Geometry;

namespace
{
// Separate flat quads of Width × Height in the XY plane, side by side, each its own UV island.
FDynamicMesh3 MakeQuads(int32_t Count, double Width, double Height)
{
    FDynamicMesh3 Mesh;
    Mesh.EnableAttributes();
    FDynamicMeshUVOverlay& UVs = *Mesh.Attributes()->PrimaryUV();
    for (int32_t Q = 0; Q < Count; ++Q)
    {
        const double X0 = Q * (Width + 1);
        const int32_t V0 = Mesh.AppendVertex(FVector3d(X0, 0, 0));
        const int32_t V1 = Mesh.AppendVertex(FVector3d(X0 + Width, 0, 0));
        const int32_t V2 = Mesh.AppendVertex(FVector3d(X0 + Width, Height, 0));
        const int32_t V3 = Mesh.AppendVertex(FVector3d(X0, Height, 0));
        int32_t E[4];
        for (int32_t& Element : E) Element = UVs.AppendElement(FVector2f(0.5f, 0.5f));
        UVs.SetTriangle(Mesh.AppendTriangle(V0, V2, V1), FIndex3i(E[0], E[2], E[1]));
        UVs.SetTriangle(Mesh.AppendTriangle(V0, V3, V2), FIndex3i(E[0], E[3], E[2]));
    }
    return Mesh;
}

// Lowest U and V of each island's elements, the islands in the order of their first element.
std::vector<FVector2f> IslandMinima(const FDynamicMesh3& Mesh)
{
    const FDynamicMeshUVOverlay& UVs = *Mesh.Attributes()->PrimaryUV();
    std::vector<FVector2f> Minima;
    for (int32_t T = 0; T < Mesh.MaxTriangleID(); T += 2)
    {
        FVector2f Min(2, 2);
        for (int32_t Tri : {T, T + 1})
        {
            const FIndex3i E = UVs.GetTriangle(Tri);
            for (int32_t J = 0; J < 3; ++J)
            {
                const FVector2f UV = UVs.GetElement(E[J]);
                Min = FVector2f(std::min(Min.X, UV.X), std::min(Min.Y, UV.Y));
            }
        }
        Minima.push_back(Min);
    }
    return Minima;
}

TEST(ZVGridAtlasUVs, IslandsTakeWholeTexelsAndAreShelfPacked)
{
    struct FCase
    {
        const char* Name;
        int32_t Count;
        double Width, Height;
        int32_t Padding, Size;
        std::vector<FVector2f> Minima; // in texels
    };
    const std::vector<FCase> Cases = {
        // 196 texels² suggest 16, but 2 + 10 + 4 reaches 16 and the next shelf would end at 26.
        {"10 x 10 with padding 2", 1, 10, 10, 2, 32, {{2, 2}}},
        {"2.5 texels wide take 3", 2, 2.5, 1, 0, 8, {{0, 0}, {3, 0}}},
        {"exactly 3 texels wide take 3", 2, 3, 1, 0, 8, {{0, 0}, {3, 0}}},
        {"a tall island is laid landscape", 1, 1, 4, 0, 8, {{0, 0}}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FDynamicMesh3 Mesh = MakeQuads(Case.Count, Case.Width, Case.Height);
        int32_t Size = 0;
        ASSERT_TRUE(GenerateGridAtlasUVs(Mesh, FVector3d(3, 1, 2), 1, Case.Padding, Size));
        EXPECT_EQ(Size, Case.Size);
        const std::vector<FVector2f> Minima = IslandMinima(Mesh);
        ASSERT_EQ(Minima.size(), Case.Minima.size());
        for (size_t I = 0; I < Minima.size(); ++I)
        {
            EXPECT_NEAR(Minima[I].X * Size, Case.Minima[I].X, 1e-4);
            EXPECT_NEAR(Minima[I].Y * Size, Case.Minima[I].Y, 1e-4);
        }
        float MaxU = 0, MaxV = 0;
        for (int32_t E : Mesh.Attributes()->PrimaryUV()->ElementIndicesItr())
        {
            MaxU = std::max(MaxU, Mesh.Attributes()->PrimaryUV()->GetElement(E).X);
            MaxV = std::max(MaxV, Mesh.Attributes()->PrimaryUV()->GetElement(E).Y);
        }
        // One texel per world unit: the extents come out exact, the longer one along U.
        EXPECT_NEAR(MaxU * Size - Minima.back().X * Size, std::max(Case.Width, Case.Height), 1e-3);
        EXPECT_NEAR(MaxV * Size - Minima.back().Y * Size, std::min(Case.Width, Case.Height), 1e-3);
    }
}

TEST(ZVGridAtlasUVs, AnAtlasBeyond4096TexelsFailsWithoutTouchingTheUVs)
{
    FDynamicMesh3 Mesh = MakeQuads(1, 5000, 1);
    int32_t Size = -7;
    EXPECT_FALSE(GenerateGridAtlasUVs(Mesh, FVector3d(1, 1, 1), 1, 0, Size));
    EXPECT_EQ(Size, -7);
    for (int32_t E : Mesh.Attributes()->PrimaryUV()->ElementIndicesItr()) EXPECT_EQ(Mesh.Attributes()->PrimaryUV()->GetElement(E), FVector2f(0.5f, 0.5f));
}
}
