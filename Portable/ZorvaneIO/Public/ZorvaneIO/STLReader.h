#pragma once

#include "ZorvaneCore/Streams.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZV
{

struct STLTriangle
{
    Vector3f Normal;
    Vector3f Vertex0;
    Vector3f Vertex1;
    Vector3f Vertex2;
    std::uint16_t Attribute = 0;
};

struct STLFormatData
{
    // The 80 header bytes after a binary read; a text read leaves it unchanged.
    std::vector<std::uint8_t> Header;
    unsafe_vector<STLTriangle> Triangles;
};

// Reads a binary or text STL file into `data` (callers pass an empty one). A file is text when it
// begins with "solid", unless its size is exactly 84 + 50 * N for the count N stored at byte 80
// (binary files may begin with "solid" too). False, with `data` untouched, when the file does not
// exist, cannot be opened or sized, or is a binary file shorter than its triangle count says.
bool ReadSTLFile(const std::string& path, STLFormatData& data);

// Reads text STL tokens from `input`, appending every complete facet to `data.Triangles`; reading
// stops at "endsolid" or at the first token that breaks the grammar. Always true.
bool ReadSTLText(TextInputStream& input, STLFormatData& data);

} // namespace ZV
