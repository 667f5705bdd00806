#pragma once

// The overlay elements of an OBJ file's corners, numbered in parallel: corners that name the same
// vertex and the same file value share one element, and elements are numbered in the order of their
// first corner, which is the numbering a face-by-face walk that makes each element at its first corner
// gives.

#include "CoreMinimal.h"

#include <cstdint>
#include <vector>

/** The elements of a list of corners. */
struct FOBJCornerElements
{
    /** Per corner: its element, or -1 for a corner that takes none. */
    std::vector<int32> ElementOfCorner;
    /** Per element, in id order: the first corner that names it. */
    std::vector<int32> FirstCornerOfElement;
};

/** Numbers the elements of the corners with Takes[C] set: corner C names vertex CornerVertex[C] (below
    NumVertices) and file value CornerValue[C]. The three lists have one entry per corner. */
void NumberOBJCornerElements(size_t NumVertices, const std::vector<int32>& CornerVertex, const std::vector<int32>& CornerValue,
                             const std::vector<uint8>& Takes, FOBJCornerElements& Out);
