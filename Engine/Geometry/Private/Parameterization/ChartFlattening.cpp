// Chart flattening: the chart is copied into a compact graph (its own vertices, its own edges, normals
// from its own triangles, so a chart's border does not feel the neighbouring charts), mapped from its
// centre, and measured triangle by triangle.
#include "ChartFlattening.h"

#include "ExpMapGraph.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry::UVCharts
{
namespace
{
// Stretch of one triangle: singular values of the map from its 3D plane to UV.
double TriangleStretch(const FVector3d& A, const FVector3d& B, const FVector3d& C, const FVector2d& UA, const FVector2d& UB,
                       const FVector2d& UC, double Area3D)
{
    const double UVArea = std::abs(UVOrientation(UA, UB, UC)) * 0.5;
    // The Jacobian through a 2D frame of the 3D triangle (A at the origin, B on the first axis); its
    // singular values follow from its Frobenius norm and determinant.
    const FVector3d E1 = B - A, E2 = C - A;
    const double L1 = E1.Size();
    if (L1 <= 0 || Area3D <= 0 || UVArea <= 0) return 1e9;
    const FVector3d X = E1 * (1.0 / L1);
    const double P2x = E2 | X, P2y = 2.0 * Area3D / L1;
    // Jacobian J with J * (L1, 0) = UB - UA and J * (P2x, P2y) = UC - UA.
    const FVector2d Col0 = (UB - UA) * (1.0 / L1);
    const FVector2d Col1 = ((UC - UA) - Col0 * P2x) * (1.0 / P2y);
    const double F = Col0.SizeSquared() + Col1.SizeSquared();
    const double Det = UVArea / Area3D;
    const double Root = std::sqrt(std::max(0.0, F * F - 4.0 * Det * Det));
    const double S1 = std::sqrt(std::max(0.0, (F + Root) * 0.5)), S2 = std::sqrt(std::max(0.0, (F - Root) * 0.5));
    return std::max(S1, S2 > 0 ? 1.0 / S2 : 1e9);
}

void Measure(const ExpMap::FExpMapGraph& Graph, const std::vector<FIndex3i>& Tris, FFlatChart& Out)
{
    Out.NumFolded = 0;
    double Weighted = 0, AreaSum = 0;
    for (const FIndex3i& T : Tris)
    {
        const FVector3d &A = Graph.Positions[size_t(T.A)], &B = Graph.Positions[size_t(T.B)], &C = Graph.Positions[size_t(T.C)];
        const double Area = ((C - A) ^ (B - A)).Size() * 0.5;
        const FVector2d &UA = Out.Chart.UVs[size_t(T.A)], &UB = Out.Chart.UVs[size_t(T.B)], &UC = Out.Chart.UVs[size_t(T.C)];
        if (Area <= 1e-300) continue;
        if (!(UVOrientation(UA, UB, UC) > 1e-12 * Area))
        {
            ++Out.NumFolded;
            continue;
        }
        Weighted += TriangleStretch(A, B, C, UA, UB, UC, Area) * Area;
        AreaSum += Area;
    }
    Out.Distortion = AreaSum > 0 ? Weighted / AreaSum : 1.0;
}
} // namespace

void FlattenChart(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Triangles, int32_t SmoothingRounds, double SmoothingAlpha,
                  FFlatChart& Out)
{
    Out = FFlatChart();
    // Dense id maps reused by each worker thread across charts; only the touched entries are reset.
    thread_local std::vector<int32_t> LocalOfVertex, EdgeUses;
    if (LocalOfVertex.size() < size_t(Mesh.MaxVertexID())) LocalOfVertex.resize(size_t(Mesh.MaxVertexID()), -1);
    if (EdgeUses.size() < size_t(Mesh.MaxEdgeID())) EdgeUses.resize(size_t(Mesh.MaxEdgeID()), 0);

    std::vector<int32_t>& Verts = Out.Vertices;
    std::vector<FIndex3i>& Tris = Out.Chart.Triangles;
    std::vector<int32_t> ChartEdges;
    Verts.reserve(Triangles.size() / 2 + 3);
    Tris.reserve(Triangles.size());
    ChartEdges.reserve(Triangles.size() * 3 / 2 + 3);
    for (int32_t Tid : Triangles)
    {
        const FIndex3i M = Mesh.GetTriangle(Tid);
        FIndex3i T;
        for (int32_t C = 0; C < 3; ++C)
        {
            int32_t& L = LocalOfVertex[size_t(M[C])];
            if (L < 0) L = int32_t(Verts.size()), Verts.push_back(M[C]);
            T[C] = L;
        }
        Tris.push_back(T);
        const FIndex3i E = Mesh.GetTriEdges(Tid);
        for (int32_t C = 0; C < 3; ++C)
            if (EdgeUses[size_t(E[C])]++ == 0) ChartEdges.push_back(E[C]);
    }

    ExpMap::FExpMapGraph Graph;
    Graph.Positions.resize(Verts.size());
    Graph.Normals.assign(Verts.size(), FVector3d(0, 0, 0));
    for (size_t I = 0; I < Verts.size(); ++I) Graph.Positions[I] = Mesh.GetVertex(Verts[I]);
    FVector3d NormalSum(0, 0, 0);
    for (const FIndex3i& T : Tris)
    {
        const FVector3d N = (Graph.Positions[size_t(T.C)] - Graph.Positions[size_t(T.A)]) ^ (Graph.Positions[size_t(T.B)] - Graph.Positions[size_t(T.A)]);
        NormalSum += N;
        for (int32_t C = 0; C < 3; ++C) Graph.Normals[size_t(T[C])] += N;
    }
    for (FVector3d& N : Graph.Normals) N = N.GetSafeNormal(1e-300);

    // Border vertices: on an edge only one chart triangle uses.
    std::vector<uint8_t> IsBorder(Verts.size(), 0);
    std::vector<int32_t> Degree(Verts.size(), 0);
    for (int32_t Eid : ChartEdges)
    {
        const FIndex2i V = Mesh.GetEdgeV(Eid);
        const int32_t P = LocalOfVertex[size_t(V.A)], Q = LocalOfVertex[size_t(V.B)];
        if (EdgeUses[size_t(Eid)] == 1) IsBorder[size_t(P)] = IsBorder[size_t(Q)] = 1;
        ++Degree[size_t(P)], ++Degree[size_t(Q)];
    }
    Graph.NeighbourStart.assign(Verts.size() + 1, 0);
    for (size_t I = 0; I < Verts.size(); ++I) Graph.NeighbourStart[I + 1] = Graph.NeighbourStart[I] + Degree[I];
    Graph.Neighbours.resize(size_t(Graph.NeighbourStart.back()));
    std::vector<int32_t> Fill(Graph.NeighbourStart.begin(), Graph.NeighbourStart.end() - 1);
    for (int32_t Eid : ChartEdges)
    {
        const FIndex2i V = Mesh.GetEdgeV(Eid);
        const int32_t P = LocalOfVertex[size_t(V.A)], Q = LocalOfVertex[size_t(V.B)];
        Graph.Neighbours[size_t(Fill[size_t(P)]++)] = Q;
        Graph.Neighbours[size_t(Fill[size_t(Q)]++)] = P;
        EdgeUses[size_t(Eid)] = 0;
    }
    for (int32_t Vid : Verts) LocalOfVertex[size_t(Vid)] = -1;
    ExpMap::SmoothNormals(Graph, SmoothingRounds, SmoothingAlpha);

    // The centre: farthest from the border, or (a closed chart) nearest the mean position.
    std::vector<ExpMap::FExpMapSeed> BorderSeeds;
    for (size_t I = 0; I < Verts.size(); ++I)
        if (IsBorder[I]) BorderSeeds.push_back({int32_t(I), FVector2d(0, 0), 0});
    int32_t Centre = 0;
    ExpMap::FExpMapResult Result;
    if (!BorderSeeds.empty())
    {
        ExpMap::ComputeDistances(Graph, BorderSeeds, HUGE_VAL, Result);
        Centre = Result.Order.back();
    }
    else
    {
        FVector3d Mean(0, 0, 0);
        for (const FVector3d& P : Graph.Positions) Mean += P;
        Mean *= 1.0 / double(Verts.size());
        double Best = HUGE_VAL;
        for (size_t I = 0; I < Verts.size(); ++I)
            if ((Graph.Positions[I] - Mean).SizeSquared() < Best) Best = (Graph.Positions[I] - Mean).SizeSquared(), Centre = int32_t(I);
    }
    const FVector3d CentreNormal = Graph.Normals[size_t(Centre)].SizeSquared() > 0.5 ? Graph.Normals[size_t(Centre)] : NormalSum.GetSafeNormal(1e-300, FVector3d(0, 0, 1));
    const FFrame3d Frame(Graph.Positions[size_t(Centre)], CentreNormal);
    ExpMap::ComputeExpMap(Graph, Frame, {{Centre, FVector2d(0, 0), 0}}, HUGE_VAL, true, Result);
    Out.bComplete = Result.Order.size() == Verts.size();
    Out.Chart.UVs = std::move(Result.UVs);
    Measure(Graph, Tris, Out);
    if (Out.IsValid() || !Out.bComplete) return;

    // The map folded: a projection onto the mean plane never folds a chart whose triangles all face that way.
    const FVector3d MeanNormal = NormalSum.GetSafeNormal(1e-300);
    if (MeanNormal.SizeSquared() < 0.5) return;
    FFlatChart Projected;
    Projected.bComplete = true;
    const FFrame3d Plane(Graph.Positions[size_t(Centre)], MeanNormal);
    Projected.Chart.UVs.resize(Verts.size());
    for (size_t I = 0; I < Verts.size(); ++I) Projected.Chart.UVs[I] = Plane.ToPlaneUV(Graph.Positions[I]);
    Measure(Graph, Tris, Projected);
    if (Projected.NumFolded < Out.NumFolded)
    {
        Out.Chart.UVs = std::move(Projected.Chart.UVs);
        Out.NumFolded = Projected.NumFolded;
        Out.Distortion = Projected.Distortion;
    }
}
} // namespace UE::Geometry::UVCharts
