#pragma once

// Dynamic mesh to portable polygon mesh, for the mesh exporters: one polygon per polygroup face
// (export mode "groups as polygons") or one triangle per triangle. Both run on the calling thread
// and read the mesh only.

#include "DynamicMesh/DynamicMesh3.h"
#include "ZorvaneCore/PolyMesh.h"
#include "ZorvaneCore/ResultMessages.h"

/** One polygon per polygroup face (triangles, quads and polygons by corner count), with the corners
    of the groups as vertices, group ids per face, normal, UV and colour channels from the attribute
    set. Faces bounded by 1 or 2 group edges are left out with error code 1. Returns false, with error
    code 0 and OutMesh untouched, when a face does not have exactly one boundary loop. Messages may be
    null. */
bool ConvertDynamicMeshToPolyMesh(const UE::Geometry::FDynamicMesh3& Mesh, ZV::PolyMesh& OutMesh,
                                  ZV::ResultMessages* Messages);

/** One triangle per live triangle, in id order after compaction; vertex i of OutMesh is vertex id i of
    the compacted mesh. Group ids when the mesh has groups; normals, UVs and colours from layer 0 of
    the attribute set. */
void ConvertDynamicMeshToZVMesh(const UE::Geometry::FDynamicMesh3& Mesh, ZV::PolyMesh& OutMesh);
