// FindSoupIntersections: every pair of triangles of the boolean soup that meet, found in parallel.
//
// The triangles of the other mesh (or of the mesh itself, for a self-union) that reach into the first
// mesh's bounds go into an AABB tree; each triangle of the first mesh that reaches into that tree's
// bounds asks it for the triangles whose boxes overlap its own, and the exact triangle test decides.
// In a self-union a pair is tested once, and neighbours that share an edge are not tested at all:
// they meet along that edge by construction. Degenerate triangles take no part.
#pragma once

#include "Operations/Boolean/BooleanSoup.h"
#include "Operations/Boolean/TriangleIntersection.h"

#include <vector>

class FProgressCancel;

namespace UE::Geometry
{
struct FSoupIntersection
{
    int32_t First = -1;  // global triangle ids
    int32_t Second = -1;
    FTriangleIntersection Found;
};

// False when cancelled.
bool FindSoupIntersections(const FBooleanSoup& Soup, std::vector<FSoupIntersection>& Out, FProgressCancel* Progress);
} // namespace UE::Geometry
