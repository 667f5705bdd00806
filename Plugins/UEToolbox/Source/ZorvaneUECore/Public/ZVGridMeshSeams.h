#pragma once

// Grid meshes come out of the mesher chunk by chunk, so faces meet across chunk seams without
// sharing vertices; welding makes the surface one connected mesh again.

#include "DynamicMesh/DynamicMesh3.h"

/** Merges coincident boundary edges (vertex tolerance 0.01, search 0.02) and compacts; does nothing
    to a mesh without triangles. */
void WeldGridMeshSeams(UE::Geometry::FDynamicMesh3& Mesh);
