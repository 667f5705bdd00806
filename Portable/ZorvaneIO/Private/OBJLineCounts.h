#pragma once

#include <cstdint>
#include <string>

namespace ZV
{

// How many lines of a file begin (after blanks) like vertex, normal, texture-coordinate and face
// statements. A quick first pass that lets the reader size its lists once instead of growing them;
// the counts are only capacity hints.
struct OBJLineCounts
{
    std::uint64_t vertices = 0;
    std::uint64_t normals = 0;
    std::uint64_t uvs = 0;
    std::uint64_t faces = 0;
    std::uint64_t fileSize = 0;

    // Face records one list may need: no more than the face lines, nor than the file holds at the
    // shortest face line that makes a record ("f 1 2 3" and its line feed).
    std::uint64_t FaceRecordBound() const;
};

OBJLineCounts CountOBJLines(const std::string& path);

} // namespace ZV
