#pragma once

// The overlay elements of an OBJ file's corners, numbered in parallel: corners that name the same
// vertex and the same file value share one element, and elements are numbered in the order of their
// first corner, which is the numbering a face-by-face walk that makes each element at its first corner
// gives.

#include "CoreMinimal.h"
#include "Util/DefaultInitAllocator.h"

#include <cstdint>
#include <vector>

/** A list with an entry per corner or element. Its entries are left unset as it grows: the passes
    that fill it write every entry in parallel, where a zeroed vector would first fill it on one thread. */
template <typename T> using TOBJCornerList = std::vector<T, UE::Geometry::TDefaultInitAllocator<T>>;

/** The elements of a list of corners. */
struct FOBJCornerElements
{
    /** Per corner: its element, or -1 for a corner that takes none. */
    TOBJCornerList<int32> ElementOfCorner;
    /** Per element, in id order: the first corner that names it. */
    TOBJCornerList<int32> FirstCornerOfElement;
};

/** Numbers the elements of the corners with Takes[C] set: corner C names vertex CornerVertex[C] (below
    NumVertices) and file value CornerValue[C]. The three lists have one entry per corner. */
void NumberOBJCornerElements(size_t NumVertices, const TOBJCornerList<int32>& CornerVertex, const TOBJCornerList<int32>& CornerValue,
                             const TOBJCornerList<uint8>& Takes, FOBJCornerElements& Out);
