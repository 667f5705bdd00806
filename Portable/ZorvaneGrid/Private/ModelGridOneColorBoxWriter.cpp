// Set-up of the one-colour box writer: the box's corners and its prepared faces, taken once per
// meshed block.
#include "ModelGridOneColorBoxWriter.h"

namespace ZV
{

ModelGridOneColorBoxWriter::ModelGridOneColorBoxWriter(const ModelGridPreparedShape& box, bool bEmitUVs)
    : m_faces(box.BoxFaces), m_groupsPerCell(int32_t(box.Groups.size())), m_bUVs(bEmitUVs && box.bHasUVs)
{
    for (int v = 0; v < 8; ++v)
        m_corners[v] = box.Positions[std::size_t(v)];
}

} // namespace ZV
