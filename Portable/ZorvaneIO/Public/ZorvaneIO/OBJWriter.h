#pragma once

#include "ZorvaneCore/PolyMesh.h"
#include "ZorvaneCore/Streams.h"
#include "ZorvaneIO/OBJFormatData.h"

namespace ZV
{

struct OBJWriteOptions
{
    bool WriteVertexColors = false;
    bool WriteNormals = false;
    bool WriteUVs = false;
};

// Appends the mesh to `data` (callers pass an empty one): positions; per-vertex colours averaged over
// the corners of colour channel 0 (corners without a colour count as black) when the mesh has
// colours; the elements of normal and UV channel 0; and one record per face, ordered by group
// (stable), with element indices of channel 0 (-1 where a corner has none). Faces whose kind or
// record index is invalid are left out, and corner indices outside the mesh's arrays are not read.
void BuildOBJFormatData(const PolyMesh& mesh, OBJFormatData& data);

// Writes `data` as OBJ text: "v" lines (with colours when asked and one colour per position
// exists), "vn" and "vt" lines when asked ("vt" with v turned back into the file's bottom-up v), and
// faces with 1-based indices, each run of faces of one group after a "g <group>" line. A face refers
// to normals or UVs only when every corner's index is valid. Numbers are written as "%f" and "%d" in
// the "C" locale. Writes no materials; always true.
bool WriteOBJFile(TextOutputStream& stream, const OBJFormatData& data, const OBJWriteOptions& options);

} // namespace ZV
