// Checks of a UV layout that tests of UV generators share: triangles turned over in UV, UV triangles
// whose interiors overlap, coordinates outside the unit square.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshOverlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace UVLayoutTestUtil
{
using namespace UE::Geometry;
using FTri2 = std::array<FVector2d, 3>;

inline double Orientation(const FVector2d& A, const FVector2d& B, const FVector2d& C)
{
    return (C.X - A.X) * (B.Y - A.Y) - (C.Y - A.Y) * (B.X - A.X);
}

inline FTri2 UVTriangle(const FDynamicMeshUVOverlay& UVs, int32_t Tid)
{
    const FIndex3i E = UVs.GetTriangle(Tid);
    const auto Get = [&](int32_t El) { const FVector2f P = UVs.GetElement(El); return FVector2d(P.X, P.Y); };
    return {Get(E.A), Get(E.B), Get(E.C)};
}

/** Triangles with 3D area whose UV triangle is unset, turned over or collapsed. */
inline int32_t CountBadUVTriangles(const FDynamicMesh3& Mesh, const FDynamicMeshUVOverlay& UVs)
{
    int32_t Bad = 0;
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        if (Mesh.GetTriArea(Tid) < 1e-12) continue;
        if (!UVs.IsSetTriangle(Tid)) { ++Bad; continue; }
        const FTri2 T = UVTriangle(UVs, Tid);
        if (!(Orientation(T[0], T[1], T[2]) > 0)) ++Bad;
    }
    return Bad;
}

inline bool OutsideUnitSquare(const FDynamicMesh3& Mesh, const FDynamicMeshUVOverlay& UVs)
{
    for (int32_t Tid : Mesh.TriangleIndicesItr())
        for (const FVector2d& P : UVTriangle(UVs, Tid))
            if (P.X < -1e-6 || P.Y < -1e-6 || P.X > 1 + 1e-6 || P.Y > 1 + 1e-6) return true;
    return false;
}

// Separating-axis test of two triangles shrunk slightly towards their centres, so that triangles that
// only share an edge or a corner do not count.
inline bool InteriorsOverlap(FTri2 A, FTri2 B)
{
    for (FTri2* T : {&A, &B})
    {
        const FVector2d C = ((*T)[0] + (*T)[1] + (*T)[2]) * (1.0 / 3.0);
        for (FVector2d& P : *T) P = C + (P - C) * 0.98;
    }
    for (const FTri2* T : {&A, &B})
        for (int32_t E = 0; E < 3; ++E)
        {
            const FVector2d D = (*T)[(E + 1) % 3] - (*T)[E];
            const FVector2d N(-D.Y, D.X);
            double MinA = HUGE_VAL, MaxA = -HUGE_VAL, MinB = HUGE_VAL, MaxB = -HUGE_VAL;
            for (const FVector2d& P : A) MinA = std::min(MinA, P | N), MaxA = std::max(MaxA, P | N);
            for (const FVector2d& P : B) MinB = std::min(MinB, P | N), MaxB = std::max(MaxB, P | N);
            if (MaxA <= MinB || MaxB <= MinA) return false;
        }
    return true;
}

/** Pairs of UV triangles whose interiors overlap (a bucket grid finds the candidates). */
inline int32_t CountOverlaps(const FDynamicMesh3& Mesh, const FDynamicMeshUVOverlay& UVs, int32_t GridSize = 128)
{
    std::vector<std::vector<int32_t>> Cells(size_t(GridSize * GridSize));
    const auto Cell = [&](double V) { return std::clamp(int32_t(V * GridSize), 0, GridSize - 1); };
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        if (!UVs.IsSetTriangle(Tid)) continue;
        const FTri2 T = UVTriangle(UVs, Tid);
        const int32_t X0 = Cell(std::min({T[0].X, T[1].X, T[2].X})), X1 = Cell(std::max({T[0].X, T[1].X, T[2].X}));
        const int32_t Y0 = Cell(std::min({T[0].Y, T[1].Y, T[2].Y})), Y1 = Cell(std::max({T[0].Y, T[1].Y, T[2].Y}));
        for (int32_t Y = Y0; Y <= Y1; ++Y)
            for (int32_t X = X0; X <= X1; ++X) Cells[size_t(Y * GridSize + X)].push_back(Tid);
    }
    std::vector<std::pair<int32_t, int32_t>> Pairs;
    for (const std::vector<int32_t>& C : Cells)
        for (size_t I = 0; I < C.size(); ++I)
            for (size_t J = I + 1; J < C.size(); ++J)
                if (InteriorsOverlap(UVTriangle(UVs, C[I]), UVTriangle(UVs, C[J]))) Pairs.emplace_back(std::min(C[I], C[J]), std::max(C[I], C[J]));
    std::sort(Pairs.begin(), Pairs.end());
    return int32_t(std::unique(Pairs.begin(), Pairs.end()) - Pairs.begin());
}
} // namespace UVLayoutTestUtil
