#pragma once

// The conversion of an OBJ file's records into a dynamic mesh, shared by the mesh import tools:
// positions, per-corner normals and UVs as overlays, vertex colours when there is one per position,
// file or per-face groups and, on request, material IDs; plus the triangulation of one simple
// polygon face. Both only read their arguments, so they may run on worker threads.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"

#include <functional>
#include <span>
#include <vector>

namespace ZV
{
struct OBJFormatData;
}

struct FOBJMeshBuildOptions
{
    /** Each face that is kept gets the next group number; otherwise the file's group numbers. */
    bool bPerPolygonGroups = false;
    /** Each triangle gets its face's material index, clamped to 0..64. */
    bool bMaterialIDs = false;
    /** When set, every position after the scale, and every file normal, goes through these as the
        vertices and elements are made: a change of axes costs no pass over the built mesh. Polygon
        faces are still triangulated in the file's own axes, so the triangles do not depend on them. */
    std::function<FVector3d(const FVector3d&)> PositionTransform;
    std::function<FVector3f(const FVector3f&)> NormalTransform;
    /** When set, called while the mesh builds its edges, with the mesh's positions (final: every vertex
        is in) and the list of triangles being appended; the mesh takes them with ids in list order
        unless it refuses some. It may read only those two, which stay unchanged while it runs. */
    std::function<void(std::span<const FVector3d> Positions, std::span<const UE::Geometry::FIndex3i> Triangles)> BesideTriangleAppend;
};

/** Builds the mesh of Data with positions times Scale. Faces with a position index outside the
    positions (or a position that is not finite) are skipped; a corner's normal or UV index outside
    its list drops that face's normals or UVs only; triangles the mesh refuses (degenerate,
    non-manifold) are dropped with their overlay data. False only when the data exceeds the mesh's
    32-bit id space. */
bool BuildDynamicMeshFromOBJData(const ZV::OBJFormatData& Data, double Scale, const FOBJMeshBuildOptions& Options,
                                 UE::Geometry::FDynamicMesh3& Out);

/** Triangulates one polygon face (3 or more corners) by ear clipping in the polygon's own plane,
    keeping its winding; TrianglesOut receives corner triples (indices into Corners). */
void TriangulateSimplePolygon(const std::vector<FVector3d>& Corners, std::vector<UE::Geometry::FIndex3i>& TrianglesOut);
