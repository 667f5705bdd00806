#pragma once

#include "ZorvaneIO/OBJFormatData.h"

#include <cstddef>
#include <cstdint>

namespace ZV
{

// The records of one run of whole lines of an OBJ file, parsed without knowing the lines before it.
// What depends on earlier lines is kept relative and resolved when chunks are joined in file order:
// - groups: until the chunk's first "mm_gid" tag, a face's GroupID counts the group lines since the
//   chunk began (to be added to the group current at the chunk's start); from the tag on it is final;
// - materials: MaterialID indexes the chunk's own MaterialNames; faces before the chunk's first
//   material selection hold -1 and take the material current at the chunk's start;
// - header comments: data.HeaderComments holds the chunk's comments before its first statement.
// Face Index fields are positions in the chunk's own record lists.
struct OBJChunk
{
    OBJFormatData data;
    bool sawStatement = false;
    std::size_t firstTaggedFace = SIZE_MAX;   // faces from here on have final groups
    std::size_t firstSelectedFace = SIZE_MAX; // faces from here on have chunk material indices
    bool endsTagged = false;                  // the group at the end is final, not relative
    std::int32_t endGroup = 0;
    std::int32_t endMaterial = -1;            // chunk material index at the end; -1: none selected
    std::size_t textBytes = 0;                // the length of the text parsed into the chunk

    // Empties the chunk for reuse, keeping its lists' storage.
    void Reset();
};

} // namespace ZV
