#pragma once

// Texel-exact UV atlas for block models: every UV island is projected flat in world units, measured
// in texels (TexelsPerCell texels along the shortest cell side) and packed on shelves into a square
// power-of-two atlas, so a texture painted per texel lines up with the grid cells.

#include "DynamicMesh/DynamicMesh3.h"

/** Rewrites UV layer 0 (which must exist) into an atlas; Padding texels separate islands. On success
    returns true with AtlasSizeOut the atlas size in texels; when the islands do not fit into 4096
    texels (or TexelsPerCell < 1, or a cell side is not positive) returns false and changes no UV. */
bool GenerateGridAtlasUVs(UE::Geometry::FDynamicMesh3& Mesh, const FVector3d& CellSize, int32_t TexelsPerCell, int32_t Padding, int32_t& AtlasSizeOut);
