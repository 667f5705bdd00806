#pragma once

// Planar simplification of a (grid) mesh: every flat region becomes as few triangles as its outline
// allows, with the region's material id and average colour.

#include "DynamicMesh/DynamicMesh3.h"

/** Welds coincident boundary edges (vertex tolerance Tolerance × 0.001), regroups the triangles into
    planar components (2 degrees) that do not cross the protected edges (UV seams, colour borders with
    tolerance 1e-4, material borders, as asked), re-triangulates each component, gives its triangles the
    material id of its first triangle and, with primary colours, one shared colour per component (the
    mean of its triangles' corner colours, alpha 1). Ends compacted, with normal layer 0 split where
    faces meet at more than NormalAngleDeg and its normals recomputed. */
void SimplifyPlanarRegions(UE::Geometry::FDynamicMesh3& Mesh, double Tolerance, bool bKeepUVSeams, bool bKeepColorBorders, bool bKeepMaterialBorders,
                           double NormalAngleDeg);
