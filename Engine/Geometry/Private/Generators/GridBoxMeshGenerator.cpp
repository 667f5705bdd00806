#include "Generators/GridBoxMeshGenerator.h"

#include <algorithm>
#include <unordered_map>

namespace UE::Geometry
{
namespace
{
// The six faces as (normal axis, sign, U axis, V axis), ordered +X, -X, +Y, -Y, +Z, -Z.
struct FFaceDef
{
    int32_t Axis;
    int32_t Sign;
    int32_t U;
    int32_t V;
};
constexpr FFaceDef Faces[6] = {{0, 1, 1, 2}, {0, -1, 1, 2}, {1, 1, 0, 2}, {1, -1, 0, 2}, {2, 1, 0, 1}, {2, -1, 0, 1}};

// Orders a quad's triangles so their normal (engine winding) points along Outward.
void AddQuad(FMeshShapeGenerator& Gen, const FIndex3i& TriA, const FIndex3i& TriB, const FIndex3i& UVA, const FIndex3i& UVB, const FIndex3i& NA,
             const FIndex3i& NB, const FVector3d& Outward, int32_t Group)
{
    const auto Facing = [&Gen, &Outward](const FIndex3i& T) {
        const FVector3d& A = Gen.Vertices[size_t(T.A)];
        const FVector3d N = (Gen.Vertices[size_t(T.C)] - A) ^ (Gen.Vertices[size_t(T.B)] - A);
        return (N | Outward) >= 0;
    };
    const auto Flip = [](const FIndex3i& T) { return FIndex3i(T.A, T.C, T.B); };
    const bool bKeep = Facing(TriA) && Facing(TriB);
    Gen.AppendTriangle(bKeep ? TriA : Flip(TriA), bKeep ? UVA : Flip(UVA), bKeep ? NA : Flip(NA), Group);
    Gen.AppendTriangle(bKeep ? TriB : Flip(TriB), bKeep ? UVB : Flip(UVB), bKeep ? NB : Flip(NB), Group);
}
} // namespace

void FGridBoxMeshGenerator::MapVertex(const FVector3d& UnitBoxPoint, FVector3d& PositionOut, FVector3f* NormalOut) const
{
    PositionOut = Box.Frame.FromFramePoint(UnitBoxPoint * Box.Extents);
    (void)NormalOut; // box faces keep their flat face normals
}

FMeshShapeGenerator& FGridBoxMeshGenerator::Generate()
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
    // The generator applies orientation itself from the face normals; keep SetTriangle from flipping again.
    const bool bReverse = bReverseOrientation;
    bReverseOrientation = false;

    const int32_t Counts[3] = {std::max(EdgeVertices.A, 2), std::max(EdgeVertices.B, 2), std::max(EdgeVertices.C, 2)};
    // Lattice point (i, j, k) of the box surface -> vertex, so that faces share their edge vertices.
    std::unordered_map<int64_t, int32_t> LatticeVertex;
    const auto LatticeKey = [&Counts](const int32_t L[3]) { return (int64_t(L[2]) * Counts[1] + L[1]) * Counts[0] + L[0]; };
    const double MaxDim = std::max({Box.Extents.X, Box.Extents.Y, Box.Extents.Z});
    int32_t Group = 0;

    for (int32_t FaceIndex = 0; FaceIndex < 6; ++FaceIndex)
    {
        const FFaceDef& F = Faces[FaceIndex];
        const int32_t NU = Counts[F.U], NV = Counts[F.V];
        FVector3d LocalNormal(0, 0, 0);
        LocalNormal[F.Axis] = double(F.Sign);
        const FVector3d FaceNormal = Box.Frame.FromFrameVector(LocalNormal);
        std::vector<int32_t> FaceVertices(static_cast<size_t>(NU * NV)), FaceUVs(static_cast<size_t>(NU * NV)), FaceNormals(static_cast<size_t>(NU * NV));
        const double UScale = bScaleUVByAspectRatio && MaxDim > 0 ? Box.Extents[F.U] / MaxDim : 1.0;
        const double VScale = bScaleUVByAspectRatio && MaxDim > 0 ? Box.Extents[F.V] / MaxDim : 1.0;
        for (int32_t J = 0; J < NV; ++J)
        {
            for (int32_t I = 0; I < NU; ++I)
            {
                int32_t L[3];
                L[F.Axis] = F.Sign > 0 ? Counts[F.Axis] - 1 : 0;
                L[F.U] = I;
                L[F.V] = J;
                const int64_t Key = LatticeKey(L);
                auto Found = LatticeVertex.find(Key);
                FVector3f MappedNormal = FVector3f(FaceNormal);
                int32_t Vid;
                FVector3d UnitPoint;
                for (int32_t A = 0; A < 3; ++A) UnitPoint[A] = -1.0 + 2.0 * double(L[A]) / double(Counts[A] - 1);
                FVector3d Position;
                MapVertex(UnitPoint, Position, &MappedNormal);
                if (Found == LatticeVertex.end())
                {
                    Vid = AppendVertex(Position);
                    LatticeVertex.emplace(Key, Vid);
                }
                else
                {
                    Vid = Found->second;
                }
                const size_t Slot = size_t(J * NU + I);
                FaceVertices[Slot] = Vid;
                const float U = float(double(I) / double(NU - 1) * UScale), V = float(double(J) / double(NV - 1) * VScale);
                FaceUVs[Slot] = AppendUV(FVector2f(U, V), Vid);
                FaceNormals[Slot] = AppendNormal(MappedNormal, Vid);
            }
        }
        const int32_t FaceGroup = Group;
        if (!bPolygroupPerQuad) ++Group;
        for (int32_t J = 0; J + 1 < NV; ++J)
        {
            for (int32_t I = 0; I + 1 < NU; ++I)
            {
                const size_t S00 = size_t(J * NU + I), S10 = S00 + 1, S01 = S00 + size_t(NU), S11 = S01 + 1;
                const auto Pick = [](const std::vector<int32_t>& Ids, size_t A, size_t B, size_t C) { return FIndex3i(Ids[A], Ids[B], Ids[C]); };
                const FVector3d QuadCenter = (Vertices[size_t(FaceVertices[S00])] + Vertices[size_t(FaceVertices[S11])]) * 0.5;
                // Mapped (curved) faces point away from the box centre, flat ones along their face normal.
                const FVector3d Outward = (QuadCenter - Box.Center()).GetSafeNormal(UE_DOUBLE_SMALL_NUMBER, FaceNormal) + FaceNormal * 1e-3;
                AddQuad(*this, Pick(FaceVertices, S00, S10, S01), Pick(FaceVertices, S10, S11, S01), Pick(FaceUVs, S00, S10, S01),
                        Pick(FaceUVs, S10, S11, S01), Pick(FaceNormals, S00, S10, S01), Pick(FaceNormals, S10, S11, S01), Outward,
                        bPolygroupPerQuad ? Group++ : FaceGroup);
            }
        }
    }
    bReverseOrientation = bReverse;
    if (bReverseOrientation)
    {
        for (size_t T = 0; T < Triangles.size(); ++T)
        {
            std::swap(Triangles[T].B, Triangles[T].C);
            std::swap(TriangleUVs[T].B, TriangleUVs[T].C);
            std::swap(TriangleNormals[T].B, TriangleNormals[T].C);
        }
    }
    FinishOrientation();
    return *this;
}

void FBoxSphereGenerator::MapVertex(const FVector3d& P, FVector3d& PositionOut, FVector3f* NormalOut) const
{
    const double X2 = P.X * P.X, Y2 = P.Y * P.Y, Z2 = P.Z * P.Z;
    const FVector3d Mapped(P.X * std::sqrt(std::max(0.0, 1.0 - Y2 / 2 - Z2 / 2 + Y2 * Z2 / 3)),
                           P.Y * std::sqrt(std::max(0.0, 1.0 - Z2 / 2 - X2 / 2 + Z2 * X2 / 3)),
                           P.Z * std::sqrt(std::max(0.0, 1.0 - X2 / 2 - Y2 / 2 + X2 * Y2 / 3)));
    const FVector3d Direction = Mapped.GetSafeNormal(UE_DOUBLE_SMALL_NUMBER, FVector3d(0, 0, 1));
    const FVector3d WorldDirection = Box.Frame.FromFrameVector(Direction);
    PositionOut = Box.Center() + WorldDirection * Radius;
    if (NormalOut) *NormalOut = FVector3f(WorldDirection);
}

FMeshShapeGenerator& FMinimalBoxMeshGenerator::Generate()
{
    FGridBoxMeshGenerator Grid;
    Grid.Box = Box;
    Grid.EdgeVertices = FIndex3i(2, 2, 2);
    Grid.bReverseOrientation = bReverseOrientation;
    Grid.Generate();
    static_cast<FMeshShapeGenerator&>(*this) = static_cast<const FMeshShapeGenerator&>(Grid);
    return *this;
}
} // namespace UE::Geometry
