// Set-up of the one-colour box writer: the box's corners and its prepared faces, taken once per
// meshed block.
#include "ModelGridOneColorBoxWriter.h"

#include <algorithm>

namespace ZV
{

ModelGridOneColorBoxWriter::ModelGridOneColorBoxWriter(const ModelGridPreparedShape& box, bool bEmitUVs)
    : m_faces(box.BoxFaces), m_groupsPerCell(int32_t(box.Groups.size())), m_bUVs(bEmitUVs && box.bHasUVs)
{
    for (int v = 0; v < 8; ++v)
        m_corners[v] = box.Positions[std::size_t(v)];
    // The stream lanes are read from the pair lanes, so that both outputs hold the same triangles.
    constexpr int PerTriangle = ModelGridPreparedShape::BoxFace::LanesPerTriangle;
    for (int f = 0; f < 6; ++f)
    {
        const int32_t* lanes = box.BoxFaces[f].TriangleLanes;
        for (int corner = 0; corner < 3; ++corner)
        {
            m_streamFaces[f].Corners[corner] = lanes[corner];
            m_streamFaces[f].Corners[3 + corner] = lanes[PerTriangle + corner];
        }
        m_streamFaces[f].GroupOrdinal = lanes[3];
        std::copy(box.BoxFaces[f].Normals, box.BoxFaces[f].Normals + 4, m_streamFaces[f].Normals);
        std::copy(box.BoxFaces[f].UVs, box.BoxFaces[f].UVs + 4, m_streamFaces[f].UVs);
    }
}

} // namespace ZV
