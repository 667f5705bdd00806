// Set-up of the one-colour box writer: the box's corners, its prepared faces and the lane steps of
// a placed face, taken once per meshed block.
#include "ModelGridOneColorBoxWriter.h"

namespace ZV
{

ModelGridOneColorBoxWriter::ModelGridOneColorBoxWriter(const ModelGridPreparedShape& box, bool bEmitUVs)
    : m_faces(box.BoxFaces), m_groupsPerCell(int32_t(box.Groups.size())), m_bUVs(bEmitUVs && box.bHasUVs)
{
    for (int v = 0; v < 8; ++v)
        m_corners[v] = box.Positions[std::size_t(v)];
    const int32_t s = m_bUVs ? 4 : 0;
    const int32_t steps[4 * Vectors] = {0, 0, 0, 0, 0, 4, 4, 4, 0, 0, 0, s, s, s, 0, 0,
                                        0, 0, 0, 0, 4, 4, 4, 0, 0, 0, s, s, s, 0, 0, 0};
    for (int v = 0; v < Vectors; ++v)
    {
#if defined(__SSE2__)
        m_steps[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(steps + 4 * v));
#else
        std::memcpy(m_steps[v].Lane, steps + 4 * v, sizeof(m_steps[v].Lane));
#endif
    }
}

} // namespace ZV
