// The pieces of the cut soup and which side of the other surface each lies on.
//
// A piece is a set of triangles of one input mesh joined across edges that are not cut edges; pieces are
// few, so each is classified once, at a point well inside it: the generalised winding number of the
// other mesh (or of the whole mesh, for a self-union) just in front of and just behind the surface
// there. Both values are kept, because a piece lying on the other surface (coplanar faces) shows up as
// a jump between them, which the keep rules need to tell same-facing from opposite-facing overlaps.
#pragma once

#include "Operations/Boolean/BooleanSoup.h"
#include "Operations/Boolean/MeshCutter.h"

#include <vector>

namespace UE::Geometry
{
struct FSoupPieces
{
    // Soup triangles: [0, NumGlobalTriangles) the input triangles (live only where not cut), then the
    // cut children in order.
    int32_t NumGlobalTriangles = 0;
    std::vector<int32_t> PieceOfTriangle; // -1 for a cut or free input triangle
    int32_t NumPieces = 0;
    std::vector<int32_t> PieceSide;
    std::vector<double> WindingFront, WindingBack;
    // The piece doubles a same-facing sheet of the same mesh (see FSoupCut::bChildDuplicate).
    std::vector<uint8_t> bDuplicate;

    int32_t SoupTriangleCount() const { return int32_t(PieceOfTriangle.size()); }
};

void BuildSoupPieces(const FBooleanSoup& Soup, const FSoupCut& Cut, FSoupPieces& Out);
// Measures each piece's winding numbers against the other mesh (the mesh itself for a self-union).
// When few pieces look at a mesh its exact winding number is summed over all its triangles in
// parallel; when many do, a fast winding tree is built for it once.
void ClassifySoupPieces(const FBooleanSoup& Soup, const FSoupCut& Cut, FSoupPieces& Pieces);

// The corners of soup triangle I (welded nodes) and its source global triangle.
FIndex3i SoupTriangleNodes(const FBooleanSoup& Soup, const FSoupCut& Cut, int32_t I);
FVector3d SoupNodePosition(const FBooleanSoup& Soup, const FSoupCut& Cut, int32_t Node);
} // namespace UE::Geometry
