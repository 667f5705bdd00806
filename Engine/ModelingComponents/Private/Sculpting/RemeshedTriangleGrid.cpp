// FRemeshedTriangleGrid: a sparse hash of cells; the per-triangle cell keys are worked out in
// parallel and applied in list order, so the cells' contents do not depend on the threads.
#include "RemeshedTriangleGrid.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace UE::Geometry;

namespace
{
// 21 bits per axis, offset so negative cells pack too; the grid spans two million cells a side.
constexpr int64 AxisBits = 21;
// Three axes of 21 bits fill 63 bits, so a packed key has its top bit clear and can never equal
// NoKey, which is all ones.
constexpr int64 AxisOffset = int64(1) << (AxisBits - 1);
constexpr int64 AxisMax = (int64(1) << AxisBits) - 1;
} // namespace

// A size that is zero, negative or NaN fails the comparison and becomes 1, which keeps the
// division in CellIndex valid.
void FRemeshedTriangleGrid::Reset(double InCellSize)
{
    CellSize = InCellSize > 0.0 ? InCellSize : 1.0;
    // Between resets this value only grows, even after the triangle that set it has left.
    MaxHalfExtent = 0.0;
    // With nothing listed every entry is clear already.
    if (Live > 0)
        std::fill(CellOf.begin(), CellOf.end(), NoKey);
    Live = 0;
    Cells.clear();
}

int64 FRemeshedTriangleGrid::CellIndex(double Coordinate) const
{
    // Far-off or broken coordinates land in the outermost cells rather than wrapping around.
    const double Cell = std::floor(Coordinate / CellSize);
    // Only NaN differs from itself. It gets the cell at coordinate zero, because the clamps below
    // cannot order it.
    if (!(Cell == Cell))
        return AxisOffset;
    // The inner clamp comes before the cast because converting an out-of-range double to int64 is
    // undefined. With a cell size of 2, coordinate -3 floors to cell -2 and is stored as 1048574.
    return std::clamp<int64>(int64(std::clamp(Cell, -1e15, 1e15)) + AxisOffset, 0, AxisMax);
}

FRemeshedTriangleGrid::FKey FRemeshedTriangleGrid::KeyAt(int64 X, int64 Y, int64 Z) const
{
    // X takes bits 42 to 62, Y bits 21 to 41 and Z bits 0 to 20. Each index must already lie in 0
    // to AxisMax, as CellIndex ensures, or it would spill into its neighbour's bits.
    return (FKey(X) << (2 * AxisBits)) | (FKey(Y) << AxisBits) | FKey(Z);
}

FRemeshedTriangleGrid::FKey FRemeshedTriangleGrid::KeyOf(const FDynamicMesh3& Mesh, int32 TriangleID, double& HalfExtentOut) const
{
    HalfExtentOut = 0.0;
    // Place takes NoKey as a removal, so this is how deleted triangles leave the grid.
    if (!Mesh.IsTriangle(TriangleID))
        return NoKey;
    FVector3d A, B, C;
    Mesh.GetTriVertices(TriangleID, A, B, C);
    const FVector3d Low(std::min({A.X, B.X, C.X}), std::min({A.Y, B.Y, C.Y}), std::min({A.Z, B.Z, C.Z}));
    const FVector3d High(std::max({A.X, B.X, C.X}), std::max({A.Y, B.Y, C.Y}), std::max({A.Z, B.Z, C.Z}));
    const FVector3d Centre = (Low + High) * 0.5;
    // No corner is further than this from the centre on any axis, which is why widening a query by
    // it reaches the centre's cell. A box of 4 by 2 by 1 gives 2.
    HalfExtentOut = 0.5 * std::max({High.X - Low.X, High.Y - Low.Y, High.Z - Low.Z});
    // One infinite extent would otherwise stay in MaxHalfExtent and stretch every query over the
    // whole grid until the next Reset.
    if (!std::isfinite(HalfExtentOut))
        HalfExtentOut = 0.0;
    return KeyAt(CellIndex(Centre.X), CellIndex(Centre.Y), CellIndex(Centre.Z));
}

// CellOf decides which entries are real: whatever it now places elsewhere, or nowhere, is dropped
// from the cell's list.
void FRemeshedTriangleGrid::Sweep(FKey Key, FCell& Cell)
{
    std::vector<int32>& Triangles = Cell.Triangles;
    Triangles.erase(std::remove_if(Triangles.begin(), Triangles.end(),
                                   [&](int32 TriangleID) { return CellOf[size_t(TriangleID)] != Key; }),
                    Triangles.end());
    // A triangle that left and came back is in twice; one entry is enough.
    std::sort(Triangles.begin(), Triangles.end());
    Triangles.erase(std::unique(Triangles.begin(), Triangles.end()), Triangles.end());
    Cell.Live = int32(Triangles.size());
}

void FRemeshedTriangleGrid::Place(int32 TriangleID, FKey Key)
{
    FKey& Current = CellOf[size_t(TriangleID)];
    if (Current == Key)
        return;
    if (Current != NoKey)
    {
        // The find needs no check: a key in CellOf means that its cell has at least one live
        // triangle, and cells are erased only at zero.
        auto Old = Cells.find(Current);
        --Old->second.Live;
        --Live;
        // This must come before the Sweep below, which would otherwise still count the departing
        // triangle as belonging here.
        Current = NoKey;
        // The departed entry is not searched for in the list. It goes with the cell, or in a sweep
        // once the list is long enough: with 10 live triangles, that is from 37 entries on.
        if (Old->second.Live == 0)
            Cells.erase(Old);
        else if (Old->second.Triangles.size() > size_t(2 * Old->second.Live + 16))
            Sweep(Old->first, Old->second);
    }
    if (Key == NoKey)
        return;
    Current = Key;
    FCell& Cell = Cells[Key];
    Cell.Triangles.push_back(TriangleID);
    ++Cell.Live;
    ++Live;
}

void FRemeshedTriangleGrid::Update(const FDynamicMesh3& Mesh, const std::vector<int32>& Triangles, bool bAddNew)
{
    if (Triangles.empty() || (!bAddNew && Live == 0))
        return;
    int32 MaxID = 0;
    for (int32 TriangleID : Triangles)
        MaxID = std::max(MaxID, TriangleID + 1);
    // Growth happens before the parallel part, whose workers read CellOf, and leaves headroom: a
    // mesh with a maximum id of 1000 gets at least 1266 entries.
    if (CellOf.size() < size_t(MaxID))
        CellOf.resize(std::max(size_t(MaxID), size_t(Mesh.MaxTriangleID()) * 5 / 4 + 16), NoKey);
    Keys.assign(Triangles.size(), NoKey);
    Extents.assign(Triangles.size(), 0.0);
    // Workers write only their own index in Keys and Extents, and CellOf stays unchanged until the
    // serial loop below.
    ParallelFor("SculptGridKeys", int32(Triangles.size()), 1024, [&](int32 Index) {
        const int32 TriangleID = Triangles[size_t(Index)];
        if (TriangleID >= 0 && (bAddNew || CellOf[size_t(TriangleID)] != NoKey))
            Keys[size_t(Index)] = KeyOf(Mesh, TriangleID, Extents[size_t(Index)]);
    });
    for (size_t Index = 0; Index < Triangles.size(); ++Index)
    {
        const int32 TriangleID = Triangles[Index];
        if (TriangleID < 0 || (!bAddNew && CellOf[size_t(TriangleID)] == NoKey))
            continue;
        // This runs even when the key is unchanged and Place returns at once, since a triangle can
        // grow without its centre leaving the cell.
        MaxHalfExtent = std::max(MaxHalfExtent, Extents[Index]);
        Place(TriangleID, Keys[Index]);
    }
}

void FRemeshedTriangleGrid::Add(const FDynamicMesh3& Mesh, const std::vector<int32>& Triangles)
{
    Update(Mesh, Triangles, true);
}

void FRemeshedTriangleGrid::Refresh(const FDynamicMesh3& Mesh, const std::vector<int32>& Triangles)
{
    if (Live == 0)
        return;
    // Most of a stamp's triangles were never remeshed: only the listed ones are worth their keys.
    Listed.clear();
    for (int32 TriangleID : Triangles)
        if (IsListed(TriangleID))
            Listed.push_back(TriangleID);
    // Update fills Keys and Extents but never Listed, so the list stays intact while it is being
    // read.
    Update(Mesh, Listed, false);
}

void FRemeshedTriangleGrid::FindInBox(const FAxisAlignedBox3d& Box, std::vector<int32>& Out) const
{
    if (Live == 0)
        return;
    const FVector3d Grow(MaxHalfExtent, MaxHalfExtent, MaxHalfExtent);
    const FVector3d Low = Box.Min - Grow, High = Box.Max + Grow;
    const int64 X0 = CellIndex(Low.X), X1 = CellIndex(High.X), Y0 = CellIndex(Low.Y), Y1 = CellIndex(High.Y);
    const int64 Z0 = CellIndex(Low.Z), Z1 = CellIndex(High.Z);
    // A box much larger than the listed cells is answered cell by cell from the list instead.
    const double Span = double(X1 - X0 + 1) * double(Y1 - Y0 + 1) * double(Z1 - Z0 + 1);
    // The CellOf test skips stale entries. A triangle that went from one cell to another and back
    // matches twice in the first until a sweep, hence the possible repeats.
    const auto Append = [&](FKey Key, const FCell& Cell) {
        for (int32 TriangleID : Cell.Triangles)
            if (CellOf[size_t(TriangleID)] == Key)
                Out.push_back(TriangleID);
    };
    // The span is a double because three full axes make 2^63 cells, one more than int64 holds. A
    // box of 10 by 10 by 10 cells against 40 listed ones takes this branch and checks 40 keys
    // instead of 1000.
    if (Span > double(Cells.size()))
    {
        for (const auto& [Key, Cell] : Cells)
        {
            // Undoes KeyAt, giving offset indices that compare directly with the CellIndex bounds.
            const int64 X = int64(Key >> (2 * AxisBits)) & AxisMax, Y = int64(Key >> AxisBits) & AxisMax, Z = int64(Key) & AxisMax;
            if (X >= X0 && X <= X1 && Y >= Y0 && Y <= Y1 && Z >= Z0 && Z <= Z1)
                Append(Key, Cell);
        }
        return;
    }
    for (int64 X = X0; X <= X1; ++X)
        for (int64 Y = Y0; Y <= Y1; ++Y)
            for (int64 Z = Z0; Z <= Z1; ++Z)
            {
                const FKey Key = KeyAt(X, Y, Z);
                const auto Found = Cells.find(Key);
                if (Found != Cells.end())
                    Append(Key, Found->second);
            }
}

void FRemeshedTriangleGrid::FindAlongRay(const FRay& Ray, std::vector<int32>& Out) const
{
    if (Live == 0)
        return;
    // Few cells are listed (those remeshing reached), so each one's box is tested against the ray.
    const double Grow = MaxHalfExtent;
    for (const auto& [Key, Cell] : Cells)
    {
        const int64 Index[3] = {int64(Key >> (2 * AxisBits)) & AxisMax, int64(Key >> AxisBits) & AxisMax, int64(Key) & AxisMax};
        // Near starts at zero, so cells wholly behind the origin miss; the ray has no far limit.
        double Near = 0.0, Far = std::numeric_limits<double>::max();
        bool bHit = true;
        for (int32 Axis = 0; Axis < 3 && bHit; ++Axis)
        {
            // The cell is widened on both sides, as triangles may stick out of it. With size 2,
            // Grow 0.5 and offset-free index 3, the slab runs from 5.5 to 8.5.
            const double Low = double(Index[Axis] - AxisOffset) * CellSize - Grow;
            const double High = Low + CellSize + 2.0 * Grow;
            const double Origin = Ray.Origin[Axis], Direction = Ray.Direction[Axis];
            if (std::abs(Direction) < 1e-300)
            {
                // A ray parallel to the slab never crosses its planes, so it hits only if it
                // starts between them; dividing could give infinities or NaN.
                bHit = Origin >= Low && Origin <= High;
                continue;
            }
            double T0 = (Low - Origin) / Direction, T1 = (High - Origin) / Direction;
            if (T0 > T1)
                std::swap(T0, T1);
            // Near and Far hold the stretch of ray inside every slab so far. From origin 0,
            // direction 1 enters the slab 5.5 to 8.5 at 5.5, while direction -1 gives Far -5.5,
            // below Near, and misses.
            Near = std::max(Near, T0);
            Far = std::min(Far, T1);
            bHit = Near <= Far;
        }
        if (!bHit)
            continue;
        for (int32 TriangleID : Cell.Triangles)
            if (CellOf[size_t(TriangleID)] == Key)
                Out.push_back(TriangleID);
    }
}
