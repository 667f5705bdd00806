#pragma once

// Edits of a region (a set of triangles) of a dynamic mesh, as the polygon-edit tool applies them to
// the selected faces: extrude along the region's normal, inset or outset of its outline in its own
// plane, and a cut of the region along a plane into two groups. Extrude and inset keep the region's
// triangles (same ids) and join them to the rest of the mesh with a band of new quads, so a closed
// mesh stays closed. Every function checks its input and leaves the mesh untouched when it fails.

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

namespace UE::Geometry
{

struct FMeshRegionEditResult
{
    /** The band of triangles that joins the moved region to the rest (extrude, inset). */
    std::vector<int32_t> NewTriangles;
    /** The groups given to the band, or to the far side of a cut. */
    std::vector<int32_t> NewGroups;
};

/** Moves Region by Distance along its area-weighted normal and joins it to the rest with side quads,
    one new group per neighbouring group. False (nothing changed) for an empty or invalid region or a
    region that is the whole of a closed part (it has no outline to join). */
bool ExtrudeMeshRegion(FDynamicMesh3& Mesh, const std::vector<int32_t>& Region, double Distance,
                       FMeshRegionEditResult& Result);

/** Moves Region's outline Distance into the region (inset, Distance > 0) or out of it (outset,
    Distance < 0), in the plane of each outline corner's faces, and fills the gap with a band of quads
    (one new group per outline side). False as ExtrudeMeshRegion. */
bool InsetMeshRegion(FDynamicMesh3& Mesh, const std::vector<int32_t>& Region, double Distance,
                     FMeshRegionEditResult& Result);

/** Splits Region's triangles where the plane crosses them and gives the triangles in front of the plane
    a new group. False, with nothing changed, when the plane does not divide the region. */
bool CutMeshRegion(FDynamicMesh3& Mesh, const std::vector<int32_t>& Region, const FVector3d& PlaneOrigin,
                   const FVector3d& PlaneNormal, FMeshRegionEditResult& Result);

/** Gives the vertices Region shares with the rest of the mesh a copy of their own, so the region
    becomes a separate part in the same place. False (nothing changed) when it shares none. */
bool DisconnectMeshRegion(FDynamicMesh3& Mesh, const std::vector<int32_t>& Region);

} // namespace UE::Geometry
