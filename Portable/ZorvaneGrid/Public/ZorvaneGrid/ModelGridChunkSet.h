#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/Ray3d.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneGrid/ModelGridKeyHash.h"

#include <memory>
#include <unordered_map>

namespace ZV
{

class ModelGrid;

// Picking data of a grid: per allocated block, the world boxes of its surface cells (occupied
// cells with at least one empty neighbour inside the grid), and the ray query over them. Not
// synchronised: do not query while an update runs.
class ModelGridChunkSet
{
public:
    struct Chunk
    {
        Vector3i BlockKey;  // block coordinates relative to MinCoordCorner
        AxisBox3d BlockBox;
        unsafe_vector<AxisBox3d> SurfaceBoxes;  // in the block's cell index order
    };

    Vector3d CellDimensions;
    AxisBox3i CellIndexBounds;
    Vector3i MinCoordCorner;

    ModelGridChunkSet();
    ~ModelGridChunkSet();
    ModelGridChunkSet(const ModelGridChunkSet&) = delete;
    ModelGridChunkSet& operator=(const ModelGridChunkSet&) = delete;

    // Binds the set to a grid's cell size and key range. Refused (false, nothing changed) once the
    // set holds chunks, whose boxes would no longer match.
    bool SetGridInfo(const ModelGrid& grid);

    // Creates the missing chunks of the allocated blocks that the world box reaches (within the
    // grid's modified keys) and recomputes their surface boxes in parallel. The grid must not change
    // meanwhile. False, recomputing nothing, when no parallel backend is registered.
    bool UpdateChunksInBox(const ModelGrid& grid, const AxisBox3d& worldBox);

    // The surface cell a ray meets first: its ray parameter, the outward normal of the face hit and
    // the cell key. False, leaving the outputs alone, when no surface box is hit.
    bool FindNearestRayHit(const Ray3d& ray, double& outDistance, Vector3d& outNormal, Vector3i& outKey) const;

    // The chunk of a block key, or null.
    const Chunk* FindChunk(const Vector3i& blockKey) const;
    std::size_t GetNumChunks() const { return m_chunks.size(); }

private:
    void ComputeSurfaceBoxes(const ModelGrid& grid, Chunk& chunk) const;

    std::unordered_map<Vector3i, std::unique_ptr<Chunk>, ModelGridKeyHash> m_chunks;
};

// Whether the ray meets the world box of the cell at `key` (the cell's contents are not looked
// at), with the entry parameter, hit point and outward normal of the face hit.
bool IntersectRayWithCellBox(const ModelGrid& grid, const Ray3d& ray, const Vector3i& key, double& outDistance,
                             Vector3d& outPoint, Vector3d& outNormal);

} // namespace ZV
