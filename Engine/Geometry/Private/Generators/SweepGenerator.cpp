/*
 * Sweeps a closed 2D section along a 3D path and fills the generator's arrays with a tube, capped
 * flat at both ends on request. One frame travels along the path, section and path lengths become
 * UV coordinates, and then rings of vertices and normals plus a separate set of UV rings are
 * written before the triangles that index them. Vertex, UV and normal ids are tracked apart
 * because seams and cap rims need several UVs or normals on one vertex. The rings must be complete
 * before the side triangles, which compute ids as ring start plus section index.
 */
#include "Generators/SweepGenerator.h"

#include "Math/VectorUtil.h"

#include <algorithm>

namespace UE::Geometry
{
namespace
{
// Takes the direction from the previous to the next path point. Clamping makes it one-sided at the
// ends of an open path: with four points, index 0 uses points 0 and 1, while a looped path uses
// points 3 and 1.
FVector3d PathTangent(const std::vector<FVector3d>& Path, int32_t Index, bool bLoop)
{
    const int32_t N = int32_t(Path.size());
    const int32_t Prev = bLoop ? (Index + N - 1) % N : std::max(Index - 1, 0);
    const int32_t Next = bLoop ? (Index + 1) % N : std::min(Index + 1, N - 1);
    return Normalized(Path[size_t(Next)] - Path[size_t(Prev)]);
}
} // namespace

FMeshShapeGenerator& FGeneralizedCylinderGenerator::Generate()
{
    Vertices.clear();
    UVs.clear();
    UVParentVertex.clear();
    Normals.clear();
    NormalParentVertex.clear();
    Triangles.clear();
    TriangleUVs.clear();
    TriangleNormals.clear();
    TrianglePolygroupIDs.clear();
    const int32_t NS = CrossSection.VertexCount(), NP = int32_t(Path.size());
    // The arrays are already cleared here, so a section or path that is too short yields an empty
    // mesh and not the result of an earlier call.
    if (NS < 3 || NP < 2) return *this;

    // Travel a frame along the path.
    std::vector<FFrame3d> Frames(static_cast<size_t>(NP));
    FFrame3d Frame = InitialFrame;
    Frame.Origin = Path[0];
    // Axis 2 is the frame's Z, so the section, placed in the frame's XY plane, stands square to
    // the path.
    Frame.AlignAxis(2, PathTangent(Path, 0, bLoop));
    Frames[0] = Frame;
    for (int32_t I = 1; I < NP; ++I)
    {
        Frame.Origin = Path[size_t(I)];
        // Each frame is the previous one turned by the rotation between successive tangents, which
        // avoids choosing a new X axis at each point. The loop therefore has to run in path order.
        Frame.Rotate(FQuat::FindBetweenNormals(PathTangent(Path, I - 1, bLoop), PathTangent(Path, I, bLoop)));
        Frames[size_t(I)] = Frame;
    }

    // Section outline: arc-length U, and a smooth outward normal per point.
    const double Orientation = CrossSection.IsClockwise() ? -1.0 : 1.0;
    // The extra last entry holds the full perimeter, so the wrapped point gets U = 1 and not 0. A
    // unit square gives 0, 1, 2, 3, 4, hence U = 0, 0.25, 0.5, 0.75, 1.
    std::vector<double> SectionU(static_cast<size_t>(NS) + 1, 0.0);
    for (int32_t K = 0; K < NS; ++K) SectionU[size_t(K) + 1] = SectionU[size_t(K)] + FVector2d::Distance(CrossSection[K], CrossSection[(K + 1) % NS]);
    const double Perimeter = SectionU[size_t(NS)] > 0 ? SectionU[size_t(NS)] : 1.0;
    std::vector<FVector2d> SectionNormals(static_cast<size_t>(NS));
    for (int32_t K = 0; K < NS; ++K)
    {
        const FVector2d Prev = CrossSection[(K + NS - 1) % NS], Here = CrossSection[K], Next = CrossSection[(K + 1) % NS];
        // For a counter-clockwise outline the outward side of an edge is its clockwise perpendicular.
        const FVector2d N = PerpCW(Next - Here).GetSafeNormal() + PerpCW(Here - Prev).GetSafeNormal();
        // Both edge normals were made unit length before the sum, so a long edge pulls no harder
        // than a short one. For a clockwise outline they point inward and the factor -1 turns them
        // out.
        SectionNormals[size_t(K)] = N.GetSafeNormal() * Orientation;
    }
    std::vector<double> PathV(static_cast<size_t>(NP), 0.0);
    for (int32_t I = 1; I < NP; ++I) PathV[size_t(I)] = PathV[size_t(I - 1)] + Distance(Path[size_t(I)], Path[size_t(I - 1)]);
    // A loop also counts its closing segment. Four points on a unit square give V = 0, 0.25, 0.5,
    // 0.75, and the repeated ring takes 1.
    const double PathLength = (bLoop ? PathV[size_t(NP - 1)] + Distance(Path[size_t(NP - 1)], Path[0]) : PathV[size_t(NP - 1)]);
    const double SafePathLength = PathLength > 0 ? PathLength : 1.0;

    const int32_t RingCount = bLoop ? NP + 1 : NP; // a looped path repeats its first ring for the UV seam
    std::vector<int32_t> RingVertex(static_cast<size_t>(NP)), RingUV(static_cast<size_t>(RingCount)), RingNormal(static_cast<size_t>(NP));
    for (int32_t I = 0; I < NP; ++I)
    {
        RingVertex[size_t(I)] = int32_t(Vertices.size());
        RingNormal[size_t(I)] = int32_t(Normals.size());
        for (int32_t K = 0; K < NS; ++K)
        {
            const FVector2d P = CrossSection[K];
            const int32_t Vid = AppendVertex(Frames[size_t(I)].FromFramePoint(FVector3d(P.X, P.Y, 0)));
            const FVector2d N = SectionNormals[size_t(K)];
            AppendNormal(FVector3f(Frames[size_t(I)].FromFrameVector(FVector3d(N.X, N.Y, 0))), Vid);
        }
    }
    for (int32_t I = 0; I < RingCount; ++I)
    {
        RingUV[size_t(I)] = int32_t(UVs.size());
        const int32_t PathIndex = I % NP;
        const double V = I == NP ? 1.0 : PathV[size_t(PathIndex)] / SafePathLength;
        for (int32_t K = 0; K <= NS; ++K)
        {
            // K == NS adds a second UV to section vertex 0, so each ring has NS + 1 UVs but only
            // NS vertices.
            AppendUV(FVector2f(float(SectionU[size_t(K)] / Perimeter), float(V)), RingVertex[size_t(PathIndex)] + K % NS);
        }
    }

    int32_t Group = 0;
    // The shared side group takes id 0; per-quad ids are handed out in the loop below. The caps
    // continue the same counter: 4 section points and 3 open path points use 0 to 7 for quads,
    // then 8 and 9.
    const int32_t SideGroup = bPolygroupPerQuad ? -1 : Group++;
    const int32_t Segments = bLoop ? NP : NP - 1;
    for (int32_t I = 0; I < Segments; ++I)
    {
        const int32_t R0 = I, R1 = (I + 1) % NP;
        for (int32_t K = 0; K < NS; ++K)
        {
            const int32_t K1 = (K + 1) % NS;
            const int32_t A = RingVertex[size_t(R0)] + K, B = RingVertex[size_t(R0)] + K1;
            const int32_t C = RingVertex[size_t(R1)] + K, D = RingVertex[size_t(R1)] + K1;
            // UV indices don't wrap as the vertex indices do. In the last segment of a four-point
            // loop R1 is 0, but RingUV[4] is the repeated ring with V = 1.
            const int32_t UA = RingUV[size_t(I)] + K, UB = UA + 1, UC = RingUV[size_t(I + 1)] + K, UD = UC + 1;
            const int32_t NA = RingNormal[size_t(R0)] + K, NB = RingNormal[size_t(R0)] + K1;
            const int32_t NC = RingNormal[size_t(R1)] + K, ND = RingNormal[size_t(R1)] + K1;
            const int32_t QuadGroup = bPolygroupPerQuad ? Group++ : SideGroup;
            // For a counter-clockwise section swept along +Z, (A, C, B) faces outward.
            if (Orientation > 0)
            {
                AppendTriangle(FIndex3i(A, C, B), FIndex3i(UA, UC, UB), FIndex3i(NA, NC, NB), QuadGroup);
                AppendTriangle(FIndex3i(B, C, D), FIndex3i(UB, UC, UD), FIndex3i(NB, NC, ND), QuadGroup);
            }
            else
            {
                AppendTriangle(FIndex3i(A, B, C), FIndex3i(UA, UB, UC), FIndex3i(NA, NB, NC), QuadGroup);
                AppendTriangle(FIndex3i(B, D, C), FIndex3i(UB, UD, UC), FIndex3i(NB, ND, NC), QuadGroup);
            }
        }
    }

    if (bCapped && !bLoop)
    {
        std::vector<FIndex3i> CapTriangles;
        CrossSection.Triangulate(CapTriangles);
        const FAxisAlignedBox2d Bounds = CrossSection.Bounds();
        // One divisor for both axes keeps the section's proportions: a 2 by 1 box maps to U up to
        // 1 and V up to 0.5. The floor prevents division by zero.
        const double Size = std::max(Bounds.MaxDim(), 1e-12);
        for (int32_t End = 0; End < 2; ++End)
        {
            const int32_t Ring = End == 0 ? 0 : NP - 1;
            const FVector3d Facing = Frames[size_t(Ring)].Z() * (End == 0 ? -1.0 : 1.0);
            const int32_t FirstUV = int32_t(UVs.size()), FirstNormal = int32_t(Normals.size());
            for (int32_t K = 0; K < NS; ++K)
            {
                const FVector2d P = (CrossSection[K] - Bounds.Min) / Size;
                // The cap reuses the ring's vertices but gets its own UVs and normals, which keeps
                // the rim shaded as a hard edge.
                AppendUV(FVector2f(float(P.X), float(P.Y)), RingVertex[size_t(Ring)] + K);
                AppendNormal(FVector3f(Facing), RingVertex[size_t(Ring)] + K);
            }
            const int32_t CapGroup = Group++;
            for (const FIndex3i& T : CapTriangles)
            {
                FIndex3i Tri(RingVertex[size_t(Ring)] + T.A, RingVertex[size_t(Ring)] + T.B, RingVertex[size_t(Ring)] + T.C);
                FIndex3i UVTri(FirstUV + T.A, FirstUV + T.B, FirstUV + T.C), NTri(FirstNormal + T.A, FirstNormal + T.B, FirstNormal + T.C);
                const FVector3d& PA = Vertices[size_t(Tri.A)];
                // The cross product of third and second corner offsets gives the facing side under
                // this file's winding, so the test works whichever way the triangulation wound its
                // output.
                if ((((Vertices[size_t(Tri.C)] - PA) ^ (Vertices[size_t(Tri.B)] - PA)) | Facing) < 0)
                {
                    // Positions, UVs and normals must swap together, or corners would take each
                    // other's values.
                    std::swap(Tri.B, Tri.C);
                    std::swap(UVTri.B, UVTri.C);
                    std::swap(NTri.B, NTri.C);
                }
                AppendTriangle(Tri, UVTri, NTri, CapGroup);
            }
        }
    }
    FinishOrientation();
    return *this;
}
} // namespace UE::Geometry
