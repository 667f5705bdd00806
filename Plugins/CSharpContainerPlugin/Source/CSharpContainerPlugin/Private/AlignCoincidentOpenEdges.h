#pragma once

// AlignCoincidentOpenEdges: the step before welding that makes loose parts agree in winding with the
// parts they touch. Two open edges on the same two positions can only be welded when their triangles
// run along them in opposite directions; where they run the same way, one of the two parts is wound
// the wrong way round (a flipped facet of a soup, a mirrored patch). Windings are spread from the
// largest part over the parts it touches, so the flips needed are as few as the touches allow.

#include "DynamicMesh/DynamicMesh3.h"

/** Flips the parts that disagree with the winding spread to them; returns the number of triangles
    flipped. Positions in the same Tolerance-sized cell count as the same. Attribute overlays follow. */
int32 AlignCoincidentOpenEdges(UE::Geometry::FDynamicMesh3& Mesh, double Tolerance);
