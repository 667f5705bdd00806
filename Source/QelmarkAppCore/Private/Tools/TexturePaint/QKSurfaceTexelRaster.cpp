// Texel coverage of a UV layout by rasterisation: owners of covered texels, the two-texel border
// around them, and the row-major texel list with surface points.

#include "QKSurfaceTexelRaster.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace
{
// The largest int32, so any real triangle ID is lower and wins the comparison in
// RasterizeTriangle.
constexpr int32 Unowned = INT32_MAX;
// This is the sign bit, which is free because triangle IDs are not negative. Unowned does not have
// it set, so the two states stay distinct.
constexpr int32 BorderFlag = INT32_MIN; // set on owners found by the border pass
constexpr int32 BorderTexels = 2;

struct FUVTriangle
{
    double U[3];
    double V[3];
};

// Only for covered triangles: an element index of -1 would become a huge offset into UVs.
FUVTriangle CornersOf(const std::vector<double>& UVs, const std::vector<int32>& UVTriangles, int32 Triangle)
{
    FUVTriangle T;
    for (int32 Corner = 0; Corner < 3; ++Corner)
    {
        const size_t Element = size_t(UVTriangles[size_t(Triangle) * 3 + Corner]);
        T.U[Corner] = UVs[Element * 2];
        T.V[Corner] = UVs[Element * 2 + 1];
    }
    return T;
}

// Barycentric weights of (U, V); false for a degenerate triangle.
bool Weights(const FUVTriangle& T, double U, double V, double Out[3])
{
    // Twice the signed area. Its sign cancels in the divisions below, so both windings give the
    // same weights.
    const double Area = (T.U[1] - T.U[0]) * (T.V[2] - T.V[0]) - (T.U[2] - T.U[0]) * (T.V[1] - T.V[0]);
    if (std::abs(Area) < 1e-300)
        return false;
    Out[1] = ((U - T.U[0]) * (T.V[2] - T.V[0]) - (T.U[2] - T.U[0]) * (V - T.V[0])) / Area;
    Out[2] = ((T.U[1] - T.U[0]) * (V - T.V[0]) - (U - T.U[0]) * (T.V[1] - T.V[0])) / Area;
    Out[0] = 1.0 - Out[1] - Out[2];
    return true;
}

// Squared distance from (U, V) to the triangle and the nearest point (the point itself inside).
double NearestPoint(const FUVTriangle& T, double U, double V, double& OutU, double& OutV)
{
    double W[3];
    // Inside, the point is its own nearest point. A degenerate triangle fails Weights and is
    // handled by its edges below.
    if (Weights(T, U, V, W) && W[0] >= 0 && W[1] >= 0 && W[2] >= 0)
    {
        OutU = U, OutV = V;
        return 0.0;
    }
    double Best = 1e300;
    for (int32 Edge = 0; Edge < 3; ++Edge)
    {
        const double AU = T.U[Edge], AV = T.V[Edge], BU = T.U[(Edge + 1) % 3], BV = T.V[(Edge + 1) % 3];
        const double DU = BU - AU, DV = BV - AV, Length = DU * DU + DV * DV;
        // S is the position along the edge, clamped to its ends; an edge of zero length uses its
        // first corner. For the edge (0, 0) to (1, 0) and the point (1.5, 0), S drops from 1.5 to
        // 1 and the squared distance is 0.25.
        const double S = Length > 0 ? std::clamp(((U - AU) * DU + (V - AV) * DV) / Length, 0.0, 1.0) : 0.0;
        const double PU = AU + DU * S, PV = AV + DV * S;
        const double D = (PU - U) * (PU - U) + (PV - V) * (PV - V);
        if (D < Best)
            Best = D, OutU = PU, OutV = PV;
    }
    return Best;
}

// Claims each texel whose centre lies in the triangle or on its edge. Triangles sharing an edge
// may both claim a texel, and the lower ID keeps it.
void RasterizeTriangle(const FUVTriangle& T, int32 Triangle, int32 Width, int32 Height, std::vector<int32>& Owners)
{
    const double MinU = std::min({T.U[0], T.U[1], T.U[2]}), MaxU = std::max({T.U[0], T.U[1], T.U[2]});
    const double MinV = std::min({T.V[0], T.V[1], T.V[2]}), MaxV = std::max({T.V[0], T.V[1], T.V[2]});
    // Texel X has its centre at (X + 0.5) / Width, hence the shift by half. At width 8, U from
    // 0.25 to 0.5 gives columns 1 to 4, of which the centre test can accept only 2 and 3. Clamping
    // drops whatever lies outside the texture; UVs do not wrap.
    const int32 X0 = std::max(0, int32(std::floor(MinU * Width - 0.5))), X1 = std::min(Width - 1, int32(std::ceil(MaxU * Width - 0.5)));
    const int32 Y0 = std::max(0, int32(std::floor(MinV * Height - 0.5))), Y1 = std::min(Height - 1, int32(std::ceil(MaxV * Height - 0.5)));
    double W[3];
    for (int32 Y = Y0; Y <= Y1; ++Y)
        for (int32 X = X0; X <= X1; ++X)
            if (Weights(T, (X + 0.5) / Width, (Y + 0.5) / Height, W) && W[0] >= 0 && W[1] >= 0 && W[2] >= 0)
            {
                // Many triangles run at once and may reach the same texel, so its owner is lowered
                // atomically. The minimum is the same in whatever order they arrive.
                std::atomic_ref<int32> Owner(Owners[size_t(Y) * Width + X]);
                int32 Current = Owner.load(std::memory_order_relaxed);
                // A failed exchange reloads Current, so the loop stops as soon as a lower ID is in
                // place.
                while (Triangle < Current && !Owner.compare_exchange_weak(Current, Triangle, std::memory_order_relaxed))
                {
                }
            }
}
} // namespace

namespace QK
{
void RasterizeSurfaceTexels(const UE::Geometry::FDynamicMesh3& Mesh, const std::vector<double>& UVs,
                            const std::vector<int32>& UVTriangles, int32 Width, int32 Height,
                            ZV::unsafe_vector<ZV::TexelSample>& OutTexels, ZV::AxisBox3d& OutBounds)
{
    OutTexels.clear();
    OutBounds = ZV::AxisBox3d();
    const int32 NumTriangles = int32(UVTriangles.size() / 3);
    // The 64-bit product cannot wrap, and the limit keeps texel indices within int32: 65536 x
    // 32768 is one too many. The outputs are already cleared, so a rejected size yields no texels.
    if (Width < 1 || Height < 1 || int64(Width) * Height > INT32_MAX)
        return;
    std::vector<int32> Owners(size_t(Width) * size_t(Height), Unowned);
    ParallelFor("ParallelFor Task", NumTriangles, 1024, [&](int32 Triangle) {
        if (UVTriangles[size_t(Triangle) * 3] >= 0)
            RasterizeTriangle(CornersOf(UVs, UVTriangles, Triangle), Triangle, Width, Height, Owners);
    });

    // The border: unowned texels near covered ones take the nearest triangle among their neighbours'.
    const double MaxDistanceSquared = (double(BorderTexels) / Width) * (double(BorderTexels) / Width);
    // Rows run in parallel and read each other's owners while borders are being written. A
    // neighbour still unowned and one already flagged are both skipped, so timing cannot change
    // the result.
    ParallelFor("ParallelFor Task", Height, 8, [&](int32 Y) {
        for (int32 X = 0; X < Width; ++X)
        {
            if (std::atomic_ref<int32>(Owners[size_t(Y) * Width + X]).load(std::memory_order_relaxed) != Unowned)
                continue;
            int32 Best = -1;
            double BestDistance = 1e300;
            for (int32 NY = std::max(0, Y - BorderTexels); NY <= std::min(Height - 1, Y + BorderTexels); ++NY)
                for (int32 NX = std::max(0, X - BorderTexels); NX <= std::min(Width - 1, X + BorderTexels); ++NX)
                {
                    const int32 Candidate = std::atomic_ref<int32>(Owners[size_t(NY) * Width + NX]).load(std::memory_order_relaxed);
                    // Skipping flagged texels also stops the border from growing out of itself.
                    if (Candidate == Unowned || (Candidate & BorderFlag))
                        continue;
                    double PU, PV;
                    const double D = NearestPoint(CornersOf(UVs, UVTriangles, Candidate), (X + 0.5) / Width, (Y + 0.5) / Height, PU, PV);
                    // Equal distances go to the lower triangle ID, so the choice does not hang on
                    // the scan order.
                    if (D < BestDistance || (D == BestDistance && Candidate < Best))
                        Best = Candidate, BestDistance = D;
                }
            // The window is square, so its corners reach too far: on a square texture a neighbour
            // two texels off in both axes is about 2.83 texels away. The distance test trims
            // those.
            if (Best >= 0 && BestDistance <= MaxDistanceSquared)
                std::atomic_ref<int32>(Owners[size_t(Y) * Width + X]).store(Best | BorderFlag, std::memory_order_relaxed);
        }
    });

    // Row-major compaction with surface points.
    std::vector<int32> RowStart(size_t(Height) + 1, 0);
    ParallelFor("ParallelFor Task", Height, 16, [&](int32 Y) {
        int32 Count = 0;
        for (int32 X = 0; X < Width; ++X)
            Count += Owners[size_t(Y) * Width + X] != Unowned ? 1 : 0;
        RowStart[size_t(Y) + 1] = Count;
    });
    // Turns counts per row into start slots: counts 3, 0, 2 become 0, 3, 3, 5. Each row can then
    // fill its own range without locking.
    for (int32 Y = 0; Y < Height; ++Y)
        RowStart[size_t(Y) + 1] += RowStart[size_t(Y)];
    OutTexels.resize(size_t(RowStart.back()));
    // One box per row keeps the workers from sharing a box; they are merged at the end.
    std::vector<ZV::AxisBox3d> RowBounds(static_cast<size_t>(Height));
    ParallelFor("ParallelFor Task", Height, 16, [&](int32 Y) {
        int32 Slot = RowStart[size_t(Y)];
        ZV::AxisBox3d& Bounds = RowBounds[size_t(Y)];
        for (int32 X = 0; X < Width; ++X)
        {
            const int32 Owner = Owners[size_t(Y) * Width + X];
            if (Owner == Unowned)
                continue;
            const int32 Triangle = Owner & ~BorderFlag;
            const FUVTriangle T = CornersOf(UVs, UVTriangles, Triangle);
            double PU = (X + 0.5) / Width, PV = (Y + 0.5) / Height, W[3] = {1.0, 0.0, 0.0};
            // NearestPoint takes its input point by value, so PU and PV can be both input and
            // output here. The border texel then gets a surface point on the triangle instead of
            // one beyond its edge.
            if (Owner & BorderFlag)
                NearestPoint(T, PU, PV, PU, PV);
            // Without usable weights the sample falls back to the triangle's first corner.
            if (!Weights(T, PU, PV, W))
                W[0] = 1.0, W[1] = W[2] = 0.0;
            FVector3d A, B, C;
            Mesh.GetTriVertices(Triangle, A, B, C);
            // The weights found in UV space are applied to the 3D corners, which maps the UV point
            // onto the surface.
            const FVector3d P = A * W[0] + B * W[1] + C * W[2];
            ZV::TexelSample& Sample = OutTexels[size_t(Slot++)];
            Sample.X = X;
            Sample.Y = Y;
            Sample.Position = ZV::Vector3d(P.X, P.Y, P.Z);
            Sample.TriangleID = Triangle;
            Bounds.Contain(Sample.Position);
        }
    });
    // Rows without texels have an empty box and add nothing.
    for (const ZV::AxisBox3d& Bounds : RowBounds)
        if (!Bounds.IsEmpty())
            OutBounds.Contain(Bounds);
}
} // namespace QK
