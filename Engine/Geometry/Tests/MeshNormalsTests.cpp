// Angle-threshold normals on a mesh that has no attribute set yet: the set is made, a cube's normals
// split at its edges and corners, a sphere's are shared.
#include "DynamicMesh/MeshNormals.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"

#include <gtest/gtest.h>

namespace
{
using namespace UE::Geometry;

TEST(MeshNormals, AngleThresholdNormalsOnABareMesh)
{
    FGridBoxMeshGenerator BoxGen;
    BoxGen.EdgeVertices = FIndex3i(3, 3, 3);
    FDynamicMesh3 Box(&BoxGen.Generate());
    Box.DiscardAttributes();
    FMeshNormals::InitializeMeshToAngleThresholdNormals(&Box, 60.0);
    ASSERT_TRUE(Box.HasAttributes());
    const FDynamicMeshNormalOverlay& BoxNormals = *Box.Attributes()->PrimaryNormals();
    EXPECT_EQ(BoxNormals.ElementCount(), 8 * 3 + 12 * 2 + 6);
    for (int32_t T : Box.TriangleIndicesItr())
    {
        FVector3f A, B, C;
        BoxNormals.GetTriElements(T, A, B, C);
        EXPECT_NEAR(FVector3d(A) | Box.GetTriNormal(T), 1.0, 1e-6);
    }

    FSphereGenerator SphereGen;
    SphereGen.NumPhi = 24;
    SphereGen.NumTheta = 32;
    FDynamicMesh3 Sphere(&SphereGen.Generate());
    Sphere.DiscardAttributes();
    FMeshNormals::InitializeMeshToAngleThresholdNormals(&Sphere, 60.0);
    EXPECT_EQ(Sphere.Attributes()->PrimaryNormals()->ElementCount(), Sphere.VertexCount());
    EXPECT_TRUE(Sphere.CheckValidity());
}
} // namespace
