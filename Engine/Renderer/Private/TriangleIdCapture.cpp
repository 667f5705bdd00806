// The CPU ID pass. Vertices are projected once in parallel; triangles are binned by the bands of
// rows their screen boxes touch, and each band is filled by one task with its own part of the
// depth buffer, so no two tasks write the same pixel. Depth is the view-space distance, interpolated
// as 1/z across the screen; a pixel takes a triangle when its centre is inside (top-left rule on
// shared edges, so neighbours never both claim a pixel) and nearer than what the pixel holds.
// A triangle whose screen box holds no pixel centre (most of a dense mesh's) is never binned.

#include "TriangleIdCapture.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

constexpr int32 BandRows = 16;

struct FScreenVertex
{
    double X = 0, Y = 0, InvZ = 0;
    bool bValid = false;
};

double Edge(const FScreenVertex& A, const FScreenVertex& B, double X, double Y)
{
    return (B.X - A.X) * (Y - A.Y) - (B.Y - A.Y) * (X - A.X);
}

/** Top-left fill rule in pixel space (y down): an edge owns the pixels exactly on it when it is a
    top edge or a left edge of the (counter-clockwise normalised) triangle. */
bool OwnsEdge(const FScreenVertex& A, const FScreenVertex& B)
{
    const double DY = B.Y - A.Y;
    const double DX = B.X - A.X;
    return DY < 0 || (DY == 0 && DX > 0);
}

/** The pixels whose centres lie in [Min, Max] along one axis of a view Size pixels long (pixel p has
    its centre at p + 0.5), clamped to the view; empty when none does. */
struct FPixelRange
{
    int32 First = 0;
    int32 Last = -1;
    bool IsEmpty() const { return First > Last; }
};

FPixelRange CoveredPixels(double Min, double Max, int32 Size)
{
    // Centres p + 0.5 in [Min, Max] are the integers in [Lo, Hi]. Both ends are compared with the
    // view before any conversion (a vertex near the camera plane projects far beyond any int), and
    // a conversion of a non-negative value truncates exactly, so no floor or ceil call is needed: this
    // runs for every triangle of the mesh.
    const double Lo = Min - 0.5, Hi = Max - 0.5;
    if (!(Hi >= 0.0) || !(Lo <= double(Size - 1)))
        return {};
    FPixelRange Range{0, Size - 1};
    if (Lo > 0.0)
    {
        const int32 Truncated = int32(Lo);
        Range.First = Truncated + (double(Truncated) < Lo ? 1 : 0);
    }
    if (Hi < double(Size - 1))
        Range.Last = int32(Hi);
    return Range;
}

void RasterizeInBand(const FScreenVertex& V0In, const FScreenVertex& V1In, const FScreenVertex& V2In, int32 TriangleID,
                     int32 RowBegin, int32 RowEnd, int32 Width, std::vector<int32>& Ids, std::vector<float>& Depth)
{
    FScreenVertex V0 = V0In, V1 = V1In, V2 = V2In;
    double Area = Edge(V0, V1, V2.X, V2.Y);
    if (Area == 0.0)
        return;
    if (Area < 0.0)
    {
        std::swap(V1, V2);
        Area = -Area;
    }
    const FPixelRange Columns = CoveredPixels(std::min({V0.X, V1.X, V2.X}), std::max({V0.X, V1.X, V2.X}), Width);
    const FPixelRange Rows = CoveredPixels(std::min({V0.Y, V1.Y, V2.Y}), std::max({V0.Y, V1.Y, V2.Y}), RowEnd);
    const int32 MinX = Columns.First, MaxX = Columns.Last;
    const int32 MinY = std::max(RowBegin, Rows.First), MaxY = Rows.Last;
    const bool bOwn0 = OwnsEdge(V1, V2), bOwn1 = OwnsEdge(V2, V0), bOwn2 = OwnsEdge(V0, V1);
    for (int32 Y = MinY; Y <= MaxY; ++Y)
        for (int32 X = MinX; X <= MaxX; ++X)
        {
            const double PX = X + 0.5, PY = Y + 0.5;
            const double W0 = Edge(V1, V2, PX, PY), W1 = Edge(V2, V0, PX, PY), W2 = Edge(V0, V1, PX, PY);
            if (W0 < 0 || W1 < 0 || W2 < 0 || (W0 == 0 && !bOwn0) || (W1 == 0 && !bOwn1) || (W2 == 0 && !bOwn2))
                continue;
            const float InvZ = float((W0 * V0.InvZ + W1 * V1.InvZ + W2 * V2.InvZ) / Area);
            const size_t Index = size_t(Y) * size_t(Width) + size_t(X);
            if (InvZ > Depth[Index])
            {
                Depth[Index] = InvZ;
                Ids[Index] = TriangleID;
            }
        }
}
} // namespace

FTriangleIdImage CaptureTriangleIds(const FDynamicMesh3& Mesh, const FTransform& Transform, const FSceneViewDesc& View)
{
    FTriangleIdImage Image;
    Image.Size = View.ViewportSize;
    const int32 Width = std::max(Image.Size.X, 0), Height = std::max(Image.Size.Y, 0);
    Image.Ids.assign(size_t(Width) * size_t(Height), -1);
    if (Width == 0 || Height == 0)
        return Image;

    const FMatrix ViewMatrix = View.GetViewMatrix();
    const FMatrix ViewProjection = View.GetViewProjectionMatrix();
    std::vector<FScreenVertex> Screen(size_t(Mesh.MaxVertexID()));
    ParallelFor(Mesh.MaxVertexID(), [&](int32 VertexID) {
        if (!Mesh.IsVertex(VertexID))
            return;
        const FVector World = Transform.TransformPosition(Mesh.GetVertexRef(VertexID));
        const FVector4 InView = ViewMatrix.TransformPosition(World);
        const FVector4 Clip = ViewProjection.TransformPosition(World);
        if (InView.Z <= View.NearClipPlane || Clip.W <= 0.0)
            return;
        // As FSceneViewDesc::ProjectWorldToPixel: pixel X spans [X, X + 1), its centre at X + 0.5.
        Screen[size_t(VertexID)] = {(Clip.X / Clip.W * 0.5 + 0.5) * Width, (0.5 - Clip.Y / Clip.W * 0.5) * Height,
                                    1.0 / InView.Z, true};
    });

    // Binning runs over chunks of triangle IDs in parallel; each band then walks the chunks in ID
    // order, so the result is the same as one pass in ID order.
    const int32 Bands = (Height + BandRows - 1) / BandRows;
    constexpr int32 ChunkSize = 1 << 15;
    const int32 Chunks = (Mesh.MaxTriangleID() + ChunkSize - 1) / ChunkSize;
    std::vector<std::vector<std::vector<int32>>> Binned(static_cast<size_t>(std::max(Chunks, 0)));
    ParallelFor(Chunks, [&](int32 Chunk) {
        std::vector<std::vector<int32>>& Bins = Binned[size_t(Chunk)];
        Bins.resize(size_t(Bands));
        const int32 End = std::min(Mesh.MaxTriangleID(), (Chunk + 1) * ChunkSize);
        for (int32 TriangleID = Chunk * ChunkSize; TriangleID < End; ++TriangleID)
        {
            if (!Mesh.IsTriangle(TriangleID))
                continue;
            const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
            const FScreenVertex& A = Screen[size_t(Tri.A)];
            const FScreenVertex& B = Screen[size_t(Tri.B)];
            const FScreenVertex& C = Screen[size_t(Tri.C)];
            if (!A.bValid || !B.bValid || !C.bValid)
                continue;
            // Most triangles of a dense mesh cover no pixel centre at all: they are dropped here, by
            // the same pixel range the fill would compute, instead of being set up once per band.
            const FPixelRange Columns = CoveredPixels(std::min({A.X, B.X, C.X}), std::max({A.X, B.X, C.X}), Width);
            const FPixelRange Rows = CoveredPixels(std::min({A.Y, B.Y, C.Y}), std::max({A.Y, B.Y, C.Y}), Height);
            if (Columns.IsEmpty() || Rows.IsEmpty() || Edge(A, B, C.X, C.Y) == 0.0)
                continue;
            for (int32 Band = Rows.First / BandRows; Band <= Rows.Last / BandRows; ++Band)
                Bins[size_t(Band)].push_back(TriangleID);
        }
    });

    std::vector<float> Depth(Image.Ids.size(), 0.0f);
    ParallelFor(Bands, [&](int32 Band) {
        const int32 RowBegin = Band * BandRows;
        const int32 RowEnd = std::min(Height, RowBegin + BandRows);
        for (const std::vector<std::vector<int32>>& Bins : Binned)
            for (int32 TriangleID : Bins[size_t(Band)])
            {
                const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
                RasterizeInBand(Screen[size_t(Tri.A)], Screen[size_t(Tri.B)], Screen[size_t(Tri.C)], TriangleID, RowBegin,
                                RowEnd, Width, Image.Ids, Depth);
            }
    });
    return Image;
}

std::vector<int32> MaskToTriangles(const FTriangleIdImage& Image, const std::vector<uint8>& Mask, double MinShare)
{
    std::vector<int32> Result;
    if (Mask.size() != Image.Ids.size() || Image.Ids.empty())
        return Result;
    constexpr int32 Chunk = 1 << 14;
    const int32 PixelBlocks = int32((Image.Ids.size() + Chunk - 1) / Chunk);
    std::vector<int32> BlockMax(size_t(PixelBlocks), -1);
    ParallelFor(PixelBlocks, [&](int32 Block) {
        const size_t End = std::min(Image.Ids.size(), size_t(Block + 1) * Chunk);
        for (size_t Index = size_t(Block) * Chunk; Index < End; ++Index)
            BlockMax[size_t(Block)] = std::max(BlockMax[size_t(Block)], Image.Ids[Index]);
    });
    const int32 MaxID = *std::max_element(BlockMax.begin(), BlockMax.end());
    if (MaxID < 0)
        return Result;
    std::vector<std::atomic<int32>> Inside(size_t(MaxID) + 1), Total(size_t(MaxID) + 1);
    ParallelFor(PixelBlocks, [&](int32 Block) {
        const size_t End = std::min(Image.Ids.size(), size_t(Block + 1) * Chunk);
        for (size_t Index = size_t(Block) * Chunk; Index < End; ++Index)
        {
            const int32 ID = Image.Ids[Index];
            if (ID < 0)
                continue;
            Total[size_t(ID)].fetch_add(1, std::memory_order_relaxed);
            if (Mask[Index] > 127)
                Inside[size_t(ID)].fetch_add(1, std::memory_order_relaxed);
        }
    });
    // The verdicts by blocks of IDs in parallel, joined in block order: ascending as one pass.
    const int32 IdBlocks = (MaxID + Chunk) / Chunk;
    std::vector<std::vector<int32>> Found(static_cast<size_t>(IdBlocks));
    ParallelFor(IdBlocks, [&](int32 Block) {
        const int32 End = std::min(MaxID + 1, (Block + 1) * Chunk);
        for (int32 ID = Block * Chunk; ID < End; ++ID)
        {
            const int32 Count = Total[size_t(ID)].load(std::memory_order_relaxed);
            if (Count > 0 && double(Inside[size_t(ID)].load(std::memory_order_relaxed)) >= MinShare * Count)
                Found[size_t(Block)].push_back(ID);
        }
    });
    for (const std::vector<int32>& Part : Found)
        Result.insert(Result.end(), Part.begin(), Part.end());
    return Result;
}
