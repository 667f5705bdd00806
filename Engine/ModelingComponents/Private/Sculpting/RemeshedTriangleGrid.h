#pragma once

// FRemeshedTriangleGrid: where the triangles are that the sculpt stamper's AABB tree does not know
// (those remeshing made or rewired since the tree's build), kept up to date stamp by stamp. Each
// triangle sits in the cell of its bounding box's centre; a query widens its box by the largest
// half-extent any listed triangle had, so a triangle any of whose corners lies in the box is found.
// A stroke adds and moves thousands of such triangles, so queries and updates cost what is near,
// never the whole list: the tree needs no rebuild (a long stall on a large mesh) to stay fast.
//
// Entries left behind when a triangle moves to another cell (or goes) are skipped on the way and
// swept out once a cell holds more of them than live ones. Results may hold a triangle twice.

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/AxisAlignedBox.h"
#include "Math/Ray.h"

#include <unordered_map>
#include <vector>

class FRemeshedTriangleGrid
{
public:
    /** Empties the grid (in time that grows with the mesh unless it is empty: after a tree rebuild
        only); CellSize is the edge of a cell from now on. */
    void Reset(double CellSize);
    double GetCellSize() const { return CellSize; }
    bool IsEmpty() const { return Live == 0; }
    int32 Num() const { return Live; }
    /** Whether the grid lists this triangle id (and so finds it where it is now). */
    bool IsListed(int32 TriangleID) const { return TriangleID >= 0 && size_t(TriangleID) < CellOf.size() && CellOf[size_t(TriangleID)] != NoKey; }

    /** Lists these triangles (or moves them to their current cell); ids of no live triangle leave. */
    void Add(const UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& Triangles);
    /** Add for those of these triangles that are listed already (the others stay out). */
    void Refresh(const UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& Triangles);

    /** Appends the listed triangles that may have a corner inside Box. */
    void FindInBox(const UE::Geometry::FAxisAlignedBox3d& Box, std::vector<int32>& Out) const;
    /** Appends the listed triangles that the ray may hit. */
    void FindAlongRay(const FRay& Ray, std::vector<int32>& Out) const;

private:
    struct FCell
    {
        std::vector<int32> Triangles;
        int32 Live = 0;
    };
    using FKey = uint64;
    static constexpr FKey NoKey = ~FKey(0);

    FKey KeyOf(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID, double& HalfExtentOut) const;
    FKey KeyAt(int64 X, int64 Y, int64 Z) const;
    int64 CellIndex(double Coordinate) const;
    void Place(int32 TriangleID, FKey Key);
    void Sweep(FKey Key, FCell& Cell);
    void Update(const UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& Triangles, bool bAddNew);

    double CellSize = 1.0;
    double MaxHalfExtent = 0.0;
    int32 Live = 0;
    /** By triangle id: the cell it is listed in, or NoKey. */
    std::vector<FKey> CellOf;
    std::unordered_map<FKey, FCell> Cells;
    /** Refresh's listed triangles and Update's keys and extents, kept so a stamp allocates nothing. */
    std::vector<int32> Listed;
    std::vector<FKey> Keys;
    std::vector<double> Extents;
};
