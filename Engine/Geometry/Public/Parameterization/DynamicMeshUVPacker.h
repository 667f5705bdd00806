// FDynamicMeshUVPacker: lays the UV islands of one UV layer side by side in the unit square, each
// scaled by the same factor and kept apart by a gutter measured in texels of a target resolution.
// FindUVIslands: the islands themselves, the sets of triangles connected through shared UV elements.
#pragma once

#include "DynamicMesh/DynamicMeshOverlay.h"

#include <vector>

namespace UE::Geometry
{
/** Triangles of the overlay's mesh that are set in the overlay, grouped by shared elements; each
    island lists its triangles in increasing id order, islands ordered by their first triangle. */
void FindUVIslands(const FDynamicMeshUVOverlay& Overlay, std::vector<std::vector<int32_t>>& IslandsOut);

class FDynamicMeshUVPacker
{
public:
    explicit FDynamicMeshUVPacker(FDynamicMeshUVOverlay* InOverlay) : Overlay(InOverlay) {}

    int32_t TextureResolution = 512;
    /** Space around every island, in texels of TextureResolution. */
    double GutterSize = 1.0;

    /** Scales every island uniformly (keeping its shape and orientation) and places the islands on
        shelves, tallest first, inside [0, 1]². Bowtie elements are split first so that islands do not
        share elements. False (nothing moved) when the layer has no set triangle or no island has area. */
    bool StandardPack();

private:
    FDynamicMeshUVOverlay* Overlay;
};
} // namespace UE::Geometry
