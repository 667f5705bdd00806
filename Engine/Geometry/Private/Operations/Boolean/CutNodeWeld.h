// WeldKeyNodes: which nodes of the cut are one point.
//
// Vertices that a point key names together (a vertex of one mesh on a vertex of the other) become one
// node, and so do all nodes of key points closer than the snap tolerance: the same point reached
// through different simplices, such as coinciding vertices or edges of two shells. Weld[node] is the
// smallest node of its group; nodes [0, NumGlobalVertices) are the soup's vertices, then one node per
// key that names no vertex (NewKeyOfNode gives its key). ExtraVertices (the corners of the cut
// triangles) take part in the positional weld too.
#pragma once

#include "Operations/Boolean/BooleanSoup.h"

#include <functional>
#include <vector>

namespace UE::Geometry
{
void WeldKeyNodes(const FBooleanSoup& Soup, const std::vector<FPointKey>& Keys, const std::vector<int32_t>& NodeOfKey,
                  const std::vector<int32_t>& NewKeyOfNode, const std::vector<FVector3d>& KeyPositions, const std::vector<int32_t>& ExtraVertices,
                  double Snap, std::vector<int32_t>& Weld);
// Joins (in Weld, a union-find over node ids) every two of Candidates closer than Snap, then flattens
// Weld so that each entry names its group's smallest node.
void WeldByPosition(const std::vector<int32_t>& Candidates, const std::function<FVector3d(int32_t)>& PositionOf, double Snap,
                    std::vector<int32_t>& Weld);
} // namespace UE::Geometry
