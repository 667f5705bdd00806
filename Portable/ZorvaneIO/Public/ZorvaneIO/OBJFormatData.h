#pragma once

#include "ZorvaneCore/Index3i.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector2.h"
#include "ZorvaneCore/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZV
{

// Face kinds; the same codes mark the faces of PolyMesh.
enum class OBJFaceType : std::uint8_t
{
    Triangle = 0,
    Quad = 1,
    Polygon = 2,
};

// Corner k of each triple belongs to the same face corner. All indices are 0-based and, as read
// from a file, unchecked: every consumer checks them against the list lengths before use.
struct OBJTriangle
{
    Index3i PositionIndices;
    Index3i NormalIndices;
    Index3i UVIndices;
};

struct OBJQuad
{
    Index4i PositionIndices;
    Index4i NormalIndices;
    Index4i UVIndices;
};

// The reader makes the three lists equally long; built from a mesh, a list is empty when the mesh
// has no such channel.
struct OBJPolygon
{
    std::vector<std::int32_t> PositionIndices;
    std::vector<std::int32_t> NormalIndices;
    std::vector<std::int32_t> UVIndices;
};

struct OBJFace
{
    OBJFaceType Type : 4;
    // Position of the face's record in Triangles, Quads or Polygons, chosen by Type.
    std::uint32_t Index : 28;
    std::int32_t GroupID;
    std::int32_t MaterialID; // index into MaterialNames; -1 when no material was active

    static constexpr std::uint32_t MaxIndex = (1u << 28) - 1;
};

// Content of a Wavefront OBJ file, or of a mesh about to be written as one.
struct OBJFormatData
{
    // Comment lines before the first statement, each from its '#' or '/' on.
    std::vector<std::string> HeaderComments;
    unsafe_vector<Vector3d> Positions;
    // Per-vertex red, green, blue: exactly one per position, or empty.
    unsafe_vector<Vector3f> Colors;
    unsafe_vector<Vector3d> Normals;
    // Texture coordinates with v = 0 at the image's top row, as meshes and glTF keep them. The file's
    // "vt" puts v = 0 at the bottom row: the reader and the writer turn v into 1 - v.
    unsafe_vector<Vector2d> UVs;
    unsafe_vector<OBJTriangle> Triangles;
    unsafe_vector<OBJQuad> Quads;
    unsafe_vector<OBJPolygon> Polygons;
    // One per face, in file order.
    unsafe_vector<OBJFace> Faces;
    // A name's position is its material index.
    unsafe_vector<std::string> MaterialNames;
    // The names given on "mtllib" lines, as written.
    std::vector<std::string> MaterialLibraries;

    // Empties every list and frees the polygon records' own lists.
    void Clear();
};

} // namespace ZV
