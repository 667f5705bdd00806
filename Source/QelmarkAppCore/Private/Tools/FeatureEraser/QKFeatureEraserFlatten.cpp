// The exponential-map flattening of the fill region into new UV elements, and the triangle area
// that the density match sums.

#include "Tools/FeatureEraser/QKFeatureEraserFillRegion.h"

#include "QKFeatureEraserGeodesic.h"

#include "DynamicMesh/MeshNormals.h"
#include "Parameterization/MeshLocalParam.h"

namespace QK::FeatureEraser
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

// Half the length of the cross product of two edges. Legs of 3 and 4 at a right angle give a cross
// product of length 12 and so an area of 6. An id that is not in the mesh counts as 0.
double TriangleArea3D(const FDynamicMesh3& Mesh, int32 TriangleID)
{
    if (!Mesh.IsTriangle(TriangleID))
        return 0.0;
    FVector3d A, B, C;
    Mesh.GetTriVertices(TriangleID, A, B, C);
    return 0.5 * (B - A).Cross(C - A).Length();
}

// Copies the region into a sub-mesh, unwraps that from its central vertex and writes the result
// back as new UV elements. NewElementsOut is appended to, not cleared.
bool FlattenRegionToIsland(FDynamicMesh3& Mesh, UE::Geometry::FDynamicMeshUVOverlay* UVLayer, const std::vector<int32>& Triangles,
                           int32 NormalSmoothingRounds, double SmoothingWeight, UE::Geometry::FFrame3d& SeedFrameOut,
                           std::vector<int32>& NewElementsOut)
{
    if (!UVLayer || Triangles.empty())
        return false;
    // The old UV assignment goes first, so a triangle that gets no new UVs below ends up unset
    // instead of keeping its former mapping.
    for (int32 Tid : Triangles)
        if (Mesh.IsTriangle(Tid))
            UVLayer->UnsetTriangle(Tid);

    std::vector<int32> TriangleMap, VertexMap;
    const FDynamicMesh3 Sub = Detail::ExtractGeometry(Mesh, Triangles, TriangleMap, VertexMap);
    const int32 Seed = Detail::FindGeodesicCentreVertex(Sub);
    // Covers the -1 returned for a sub-mesh without vertices, when no listed triangle was valid.
    if (!Sub.IsVertex(Seed))
        return false;
    SeedFrameOut = Detail::MakeSeedFrame(Sub.GetVertex(Seed), UE::Geometry::FMeshNormals::ComputeVertexNormal(Sub, Seed));

    UE::Geometry::FMeshLocalParam Param(&Sub);
    Param.ParamMode = UE::Geometry::ELocalParamTypes::ExponentialMapUpwindAvg;
    Param.NormalSmoothingRounds = std::max(0, NormalSmoothingRounds);
    Param.NormalSmoothingAlpha = SmoothingWeight;
    if (!Param.ComputeFromVertex(SeedFrameOut, Seed))
        return false;

    // Maps each sub-mesh vertex to its new UV element; -1 marks a vertex the map did not reach,
    // such as one in a piece not connected to the seed.
    std::vector<int32> ElementOf(size_t(Sub.MaxVertexID()), -1);
    for (int32 Vid : Sub.VertexIndicesItr())
    {
        if (!Param.HasUV(Vid))
            continue;
        const FVector2d UV = Param.GetUV(Vid);
        const float Value[2] = {float(UV.X), float(UV.Y)};
        ElementOf[size_t(Vid)] = UVLayer->AppendElement(Value);
        NewElementsOut.push_back(ElementOf[size_t(Vid)]);
    }
    int32 Failures = 0;
    for (int32 SubTid : Sub.TriangleIndicesItr())
    {
        const FIndex3i Tri = Sub.GetTriangle(SubTid);
        const FIndex3i Elements(ElementOf[size_t(Tri.A)], ElementOf[size_t(Tri.B)], ElementOf[size_t(Tri.C)]);
        if (Elements.A < 0 || Elements.B < 0 || Elements.C < 0)
        {
            ++Failures;
            continue;
        }
        // Elements were made from sub-mesh vertices, but the overlay belongs to the full mesh, so
        // the triangle id is translated back.
        UVLayer->SetTriangle(TriangleMap[size_t(SubTid)], Elements);
    }
    // One skipped triangle is enough for false, yet the elements and triangles already written
    // stay in the overlay.
    return Failures == 0;
}
} // namespace QK::FeatureEraser
