// AssembleBooleanResult: the result mesh built aside from the kept pieces of the cut soup.
//
// Vertices come from the welded nodes (so the two sides of a seam share them), triangles are appended
// in bulk, first mesh first, flipped where a piece is kept inside out. The attribute layers follow the
// first mesh's set: the elements of untouched triangles are copied as they are (shared elements stay
// shared, values bit for bit), the corners of cut triangles are interpolated barycentrically from their
// source triangle, material ids and groups come along, the second mesh's optionally remapped.
#pragma once

#include "Operations/Boolean/PieceClassifier.h"

#include <vector>

namespace UE::Geometry
{
enum class EPieceUse : uint8_t
{
    Drop,
    Keep,
    KeepFlipped,
};

struct FBooleanAssemblyOptions
{
    bool bOffsetSecondGroups = true;
    std::vector<int32_t> SecondMaterialMap;
};

struct FBooleanAssemblyStats
{
    int32_t NumRefusedTriangles = 0;
    // Per result vertex: true when it lies on a cut curve.
    std::vector<uint8_t> bSeamVertex;
    // Per result vertex: true when the cut made it (it is none of the inputs' vertices).
    std::vector<uint8_t> bCutVertex;
};

void AssembleBooleanResult(const FBooleanSoup& Soup, const FSoupCut& Cut, const FSoupPieces& Pieces, const std::vector<EPieceUse>& Use,
                           const FBooleanAssemblyOptions& Options, FDynamicMesh3& Result, FBooleanAssemblyStats& Stats);
} // namespace UE::Geometry
