// Border-loop triangulations of the hole filler (see HoleTriangulation.h).
#include "HoleTriangulation.h"

#include "Async/ParallelFor.h"
#include "Math/Vector2D.h"
#include "Polygon/PolygonWithHolesTriangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace UE::Geometry
{
namespace
{
// Candidate apexes (over all sub-loops of one span) below which a span is solved on the calling
// thread; a parallel span is handed out in chunks of about half as many.
constexpr int32_t ParallelSpanWork = 8192;

void ProjectToPlane(const std::vector<FVector3d>& Loop, std::vector<FVector2d>& Points)
{
    const FVector3d N = LoopPlaneNormal(Loop);
    FVector3d U = std::abs(N.X) < 0.9 ? FVector3d(1, 0, 0) : FVector3d(0, 1, 0);
    U = (U - N * (U | N));
    U.Normalize(1e-300);
    const FVector3d V = N ^ U;
    Points.resize(Loop.size());
    for (size_t I = 0; I < Loop.size(); ++I) Points[I] = FVector2d(Loop[I] | U, Loop[I] | V);
}

double Orient2D(const FVector2d& A, const FVector2d& B, const FVector2d& C) { return (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X); }

// True when D lies strictly inside the circle through A, B, C (counter-clockwise).
bool InCircle(const FVector2d& A, const FVector2d& B, const FVector2d& C, const FVector2d& D)
{
    const double AX = A.X - D.X, AY = A.Y - D.Y, BX = B.X - D.X, BY = B.Y - D.Y, CX = C.X - D.X, CY = C.Y - D.Y;
    const double Det = (AX * AX + AY * AY) * (BX * CY - CX * BY) - (BX * BX + BY * BY) * (AX * CY - CX * AY) + (CX * CX + CY * CY) * (AX * BY - BX * AY);
    return Det > 1e-12 * (AX * AX + AY * AY + BX * BX + BY * BY + CX * CX + CY * CY) * (AX * AX + AY * AY + BX * BX + BY * BY + CX * CX + CY * CY);
}

// Loop-order triangles (as the ear clipper gives them) to fill winding.
void ToFillWinding(std::vector<FIndex3i>& Triangles)
{
    for (FIndex3i& T : Triangles) std::swap(T.B, T.C);
}

// Lawson flips over the loop-order triangles until every interior edge is locally Delaunay. Edges
// wait on a stack; a flip puts the four outer edges of its quad back on it.
void FlipToDelaunay(const std::vector<FVector2d>& Points, std::vector<FIndex3i>& Triangles)
{
    // Orientation of the loop-order triangles in the plane (all alike after a successful clip).
    double Sign = 0;
    for (const FIndex3i& T : Triangles) Sign += Orient2D(Points[size_t(T.A)], Points[size_t(T.B)], Points[size_t(T.C)]);
    const double S = Sign >= 0 ? 1.0 : -1.0;
    const auto Key = [](int32_t A, int32_t B) { return (uint64_t(uint32_t(A)) << 32) | uint64_t(uint32_t(B)); };
    std::unordered_map<uint64_t, int32_t> EdgeToTriangle; // directed edge -> triangle that has it
    const auto Register = [&](int32_t T, bool bAdd) {
        const FIndex3i& Tri = Triangles[size_t(T)];
        for (int32_t J = 0; J < 3; ++J)
        {
            if (bAdd) EdgeToTriangle[Key(Tri[J], Tri[(J + 1) % 3])] = T;
            else EdgeToTriangle.erase(Key(Tri[J], Tri[(J + 1) % 3]));
        }
    };
    std::vector<std::pair<int32_t, int32_t>> Stack;
    for (int32_t T = 0; T < int32_t(Triangles.size()); ++T)
    {
        Register(T, true);
        for (int32_t J = 0; J < 3; ++J) Stack.emplace_back(Triangles[size_t(T)][J], Triangles[size_t(T)][(J + 1) % 3]);
    }
    const auto Third = [](const FIndex3i& T, int32_t A, int32_t B) {
        for (int32_t J = 0; J < 3; ++J)
            if (T[J] != A && T[J] != B) return T[J];
        return -1;
    };
    const size_t MaxFlips = Points.size() * Points.size() + 16;
    size_t Flips = 0;
    while (!Stack.empty() && Flips < MaxFlips)
    {
        const auto [A, B] = Stack.back();
        Stack.pop_back();
        const auto F0 = EdgeToTriangle.find(Key(A, B)), F1 = EdgeToTriangle.find(Key(B, A));
        if (F0 == EdgeToTriangle.end() || F1 == EdgeToTriangle.end()) continue;
        const int32_t T0 = F0->second, T1 = F1->second;
        const int32_t C = Third(Triangles[size_t(T0)], A, B), D = Third(Triangles[size_t(T1)], A, B);
        const FVector2d &PA = Points[size_t(A)], &PB = Points[size_t(B)], &PC = Points[size_t(C)], &PD = Points[size_t(D)];
        // T0 runs A -> B -> C in loop order, so (A, B, C) has orientation S.
        const bool bDelaunay = S > 0 ? !InCircle(PA, PB, PC, PD) : !InCircle(PA, PC, PB, PD);
        // Flip only inside a convex quad: both new triangles keep the orientation.
        if (bDelaunay || S * Orient2D(PC, PA, PD) <= 0 || S * Orient2D(PD, PB, PC) <= 0) continue;
        Register(T0, false);
        Register(T1, false);
        Triangles[size_t(T0)] = FIndex3i(C, A, D);
        Triangles[size_t(T1)] = FIndex3i(D, B, C);
        Register(T0, true);
        Register(T1, true);
        ++Flips;
        Stack.insert(Stack.end(), {{C, A}, {A, D}, {D, B}, {B, C}});
    }
}
} // namespace

FVector3d LoopPlaneNormal(const std::vector<FVector3d>& Loop)
{
    FVector3d N(0, 0, 0);
    const size_t Count = Loop.size();
    for (size_t I = 0; I < Count; ++I)
    {
        const FVector3d& P = Loop[I];
        const FVector3d& Q = Loop[(I + 1) % Count];
        N.X += (P.Y - Q.Y) * (P.Z + Q.Z);
        N.Y += (P.Z - Q.Z) * (P.X + Q.X);
        N.Z += (P.X - Q.X) * (P.Y + Q.Y);
    }
    // Newell's sum follows the right-hand rule around the loop; the mesh winds the other way.
    N = -N;
    if (!N.Normalize(1e-300)) N = FVector3d(0, 0, 1);
    return N;
}

bool TriangulateByEarClipping(const std::vector<FVector3d>& Loop, std::vector<FIndex3i>& TrianglesOut)
{
    TrianglesOut.clear();
    std::vector<FVector2d> Points;
    ProjectToPlane(Loop, Points);
    FPolygonWithHolesTriangulator Triangulator;
    const std::vector<int32_t> LoopStarts = {0, int32_t(Points.size())};
    if (!Triangulator.Triangulate(Points, LoopStarts, 0, 0.0, TrianglesOut) || TrianglesOut.size() + 2 != Loop.size())
    {
        TrianglesOut.clear();
        return false;
    }
    ToFillWinding(TrianglesOut);
    return true;
}

bool TriangulatePlanarDelaunay(const std::vector<FVector3d>& Loop, std::vector<FIndex3i>& TrianglesOut)
{
    TrianglesOut.clear();
    std::vector<FVector2d> Points;
    ProjectToPlane(Loop, Points);
    FPolygonWithHolesTriangulator Triangulator;
    const std::vector<int32_t> LoopStarts = {0, int32_t(Points.size())};
    if (!Triangulator.Triangulate(Points, LoopStarts, 0, 0.0, TrianglesOut) || TrianglesOut.size() + 2 != Loop.size())
    {
        TrianglesOut.clear();
        return false;
    }
    FlipToDelaunay(Points, TrianglesOut);
    ToFillWinding(TrianglesOut);
    return true;
}

bool OpensOverItsPlane(const std::vector<FVector3d>& Loop, const std::vector<FVector3d>& OutsideNormals)
{
    const size_t N = Loop.size();
    if (N < 3 || OutsideNormals.size() != N) return false;
    FVector3d Normal = LoopPlaneNormal(Loop);
    FVector3d Mean(0, 0, 0);
    for (const FVector3d& O : OutsideNormals) Mean += O;
    if ((Mean | Normal) < 0) Normal = -Normal;
    if (!std::all_of(OutsideNormals.begin(), OutsideNormals.end(), [&](const FVector3d& O) { return (O | Normal) > 0.0; })) return false;
    std::vector<FVector2d> Points;
    ProjectToPlane(Loop, Points);
    // Edges I and J are apart when one's ends lie strictly on one side of the other, or, on one
    // line, when their extents along it do not meet.
    const auto Separated = [&](size_t I, size_t J) {
        const FVector2d &A = Points[I], &B = Points[(I + 1) % N], &C = Points[J], &D = Points[(J + 1) % N];
        const double C1 = Orient2D(A, B, C), C2 = Orient2D(A, B, D), C3 = Orient2D(C, D, A), C4 = Orient2D(C, D, B);
        if ((C1 > 0 && C2 > 0) || (C1 < 0 && C2 < 0) || (C3 > 0 && C4 > 0) || (C3 < 0 && C4 < 0)) return true;
        if (C1 != 0 || C2 != 0) return false;
        const FVector2d Along = B - A;
        const double T0 = (C - A) | Along, T1 = (D - A) | Along;
        return std::max(T0, T1) < 0 || std::min(T0, T1) > Along.SquaredLength();
    };
    for (size_t I = 0; I < N; ++I)
        for (size_t J = I + 2; J < N; ++J)
            if (!(I == 0 && J == N - 1) && !Separated(I, J)) return false;
    return true;
}

bool TriangulateMinimal(const std::vector<FVector3d>& Loop, const std::vector<FVector3d>& OutsideNormals, std::vector<FIndex3i>& TrianglesOut)
{
    TrianglesOut.clear();
    const int32_t N = int32_t(Loop.size());
    if (N < 3 || N > MaxMinimalFillVertices || int32_t(OutsideNormals.size()) != N) return false;
    struct FWeight
    {
        double Dihedral = 0; // 1 - cos of the largest angle between neighbouring normals
        double Area = 0;
    };
    // Dihedral differences below this count as equal, so that the area decides between them.
    constexpr double DihedralTolerance = 1e-9;
    const auto Better = [](const FWeight& L, const FWeight& R) {
        if (L.Dihedral < R.Dihedral - DihedralTolerance) return true;
        if (L.Dihedral > R.Dihedral + DihedralTolerance) return false;
        return L.Area < R.Area;
    };
    // Each sub-loop's best weight and the normal of its chosen apex triangle, stored twice: by start
    // (row I) and by end (row J), so that the cubic loop below reads both of its operands in
    // order, and computes one cross product per candidate instead of three normalised ones.
    std::vector<FWeight> ByStart(size_t(N) * size_t(N)), ByEnd(size_t(N) * size_t(N));
    std::vector<FVector3d> NormalByStart(size_t(N) * size_t(N), FVector3d(0, 0, 0)), NormalByEnd(size_t(N) * size_t(N), FVector3d(0, 0, 0));
    std::vector<int32_t> Best(size_t(N) * size_t(N), -1);
    const auto At = [N](int32_t I, int32_t J) { return size_t(I) * size_t(N) + size_t(J); };
    for (int32_t I = 0; I + 1 < N; ++I)
    {
        NormalByStart[At(I, I + 1)] = OutsideNormals[size_t(I)];
        NormalByEnd[At(I + 1, I)] = OutsideNormals[size_t(I)];
    }
    // The sub-loops of one span depend only on shorter ones: a span with enough candidates is solved
    // in parallel, in chunks large enough that handing them out stays cheap next to the work.
    for (int32_t Span = 2; Span < N; ++Span)
    {
        const int32_t Count = N - Span;
        const bool bSerial = int64_t(Count) * Span < ParallelSpanWork;
        ParallelFor("MinimalFillSpan", Count, std::max(1, ParallelSpanWork / (2 * Span)), [&](int32_t I) {
            const int32_t J = I + Span;
            const FVector3d& PI = Loop[size_t(I)];
            const FVector3d IJ = Loop[size_t(J)] - PI;
            const FWeight* Left = &ByStart[At(I, 0)];
            const FWeight* Right = &ByEnd[At(J, 0)];
            const FVector3d* LeftNormal = &NormalByStart[At(I, 0)];
            const FVector3d* RightNormal = &NormalByEnd[At(J, 0)];
            FWeight BestWeight{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
            FVector3d BestN(0, 0, 0);
            int32_t BestM = -1;
            for (int32_t M = I + 1; M < J; ++M)
            {
                // The fill triangle (I, J, M); by the mesh convention the normal of (A, B, C) is
                // (C - A) x (B - A), and half that cross product's length is the area.
                const FVector3d Edge = (Loop[size_t(M)] - PI) ^ IJ;
                const double SquareSum = Edge.SizeSquared();
                const double Length = std::sqrt(SquareSum);
                const FVector3d Normal = SquareSum > 1e-300 ? Edge * (1.0 / Length) : Edge;
                double Dihedral = std::max(1.0 - (Normal | LeftNormal[M]), 1.0 - (Normal | RightNormal[M]));
                if (I == 0 && J == N - 1) Dihedral = std::max(Dihedral, 1.0 - (Normal | OutsideNormals[size_t(N - 1)]));
                const FWeight Candidate{std::max({Dihedral, Left[M].Dihedral, Right[M].Dihedral}), Left[M].Area + Right[M].Area + 0.5 * Length};
                if (BestM < 0 || Better(Candidate, BestWeight))
                {
                    BestWeight = Candidate;
                    BestM = M;
                    BestN = Normal;
                }
            }
            Best[At(I, J)] = BestM;
            ByStart[At(I, J)] = ByEnd[At(J, I)] = BestWeight;
            NormalByStart[At(I, J)] = NormalByEnd[At(J, I)] = BestN;
        }, bSerial ? EParallelForFlags::ForceSingleThread : EParallelForFlags::None);
    }
    std::vector<std::pair<int32_t, int32_t>> Stack = {{0, N - 1}};
    while (!Stack.empty())
    {
        const auto [I, J] = Stack.back();
        Stack.pop_back();
        if (J - I < 2) continue;
        const int32_t M = Best[At(I, J)];
        TrianglesOut.emplace_back(I, J, M);
        Stack.push_back({I, M});
        Stack.push_back({M, J});
    }
    return true;
}
} // namespace UE::Geometry
