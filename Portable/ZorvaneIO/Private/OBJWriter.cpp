/*
 * Writes mesh data as OBJ text: vertex lines first, then normals, UVs and faces. OBJTextWriter
 * builds each line or face corner in one shared LineBuilder, whose Finish hands out the text and
 * empties the buffer, so a result has to reach the stream before the next piece is begun. The
 * normal and UV counts are fixed at construction and are zero when the options turn a list off.
 * The same counts decide how many lines are written and which face indices are accepted, so a face
 * cannot refer to a normal or UV that was left out.
 */
#include "ZorvaneIO/OBJWriter.h"

#include <array>
#include <charconv>
#include <climits>
#include <cstring>

namespace ZV
{
namespace
{
// One reused line buffer. Numbers are formatted with std::to_chars, which writes "%f" and "%d"
// exactly as printf does in the "C" locale, whatever locale the process runs in. The buffer holds
// the longest line the writer makes (six doubles of up to 317 characters each), so nothing is cut.
class LineBuilder
{
public:
    // Appends without a terminator, which Finish adds. There is no bounds check here, so whoever
    // adds a longer line must check it against m_text: the vertex line with colors needs at most 2
    // + 6 * 317 + 5 = 1909 characters.
    LineBuilder& Text(const char* text)
    {
        const std::size_t length = std::strlen(text);
        std::memcpy(m_text + m_length, text, length);
        m_length += length;
        return *this;
    }
    LineBuilder& Fixed(double value)
    {
        // to_chars returns the position after the last character it wrote and adds no NUL, so the
        // distance from the buffer's start is the new length.
        m_length = static_cast<std::size_t>(std::to_chars(m_text + m_length, End(), value, std::chars_format::fixed, 6).ptr - m_text);
        return *this;
    }
    LineBuilder& Integer(long long value)
    {
        m_length = static_cast<std::size_t>(std::to_chars(m_text + m_length, End(), value).ptr - m_text);
        return *this;
    }
    const char* Finish()
    {
        m_text[m_length] = '\0';
        // Only the length is reset. The returned text stays readable until the next append
        // overwrites it.
        m_length = 0;
        return m_text;
    }

private:
    // Stops one byte short of the array so that Finish has room for the NUL.
    char* End() { return m_text + sizeof(m_text) - 1; }

    char m_text[2048] = {};
    std::size_t m_length = 0;
};

// Which optional references a face's corners carry.
struct CornerForm
{
    bool normals = false;
    bool uvs = false;
};

// True when each index lies in [0, limit). With a limit of 0 any index fails, which is how a list
// that is switched off drops out of the faces.
bool AllIn(const std::int32_t* indices, std::size_t count, std::size_t limit)
{
    for (std::size_t k = 0; k < count; ++k)
    {
        if (indices[k] < 0 || static_cast<std::size_t>(indices[k]) >= limit)
            return false;
    }
    return true;
}

// Copies fixed-size index sets into contiguous arrays, so that triangles and quads can be passed
// as pointers just like a polygon's lists.
template <int N, typename IndexT>
std::array<std::int32_t, N> Corners(const IndexT& index)
{
    std::array<std::int32_t, N> corners{};
    for (int k = 0; k < N; ++k)
        corners[static_cast<std::size_t>(k)] = index[k];
    return corners;
}

class OBJTextWriter
{
public:
    OBJTextWriter(TextOutputStream& stream, const OBJFormatData& data, const OBJWriteOptions& options)
        : m_stream(stream), m_data(data), m_normalCount(options.WriteNormals ? data.Normals.size() : 0),
          m_uvCount(options.WriteUVs ? data.UVs.size() : 0)
    {
    }

    void WriteVertices(bool withColors)
    {
        // Colors are matched to positions by index, so they are written only when there is exactly
        // one for each position.
        const bool colors = withColors && m_data.Colors.size() == m_data.Positions.size();
        for (std::size_t i = 0; i < m_data.Positions.size(); ++i)
        {
            const Vector3d& p = m_data.Positions[i];
            m_line.Text("v ").Fixed(p.x).Text(" ").Fixed(p.y).Text(" ").Fixed(p.z);
            if (colors)
            {
                const Vector3f& c = m_data.Colors[i];
                m_line.Text(" ").Fixed(c.x).Text(" ").Fixed(c.y).Text(" ").Fixed(c.z);
            }
            m_stream.WriteLine(m_line.Finish());
        }
    }

    void WriteNormals()
    {
        for (std::size_t i = 0; i < m_normalCount; ++i)
        {
            const Vector3d& n = m_data.Normals[i];
            m_stream.WriteLine(m_line.Text("vn ").Fixed(n.x).Text(" ").Fixed(n.y).Text(" ").Fixed(n.z).Finish());
        }
    }

    void WriteUVs()
    {
        for (std::size_t i = 0; i < m_uvCount; ++i)
        {
            const Vector2d& uv = m_data.UVs[i];
            // V is flipped on output: a stored 0.25 is written as 0.750000.
            m_stream.WriteLine(m_line.Text("vt ").Fixed(uv.x).Text(" ").Fixed(1.0 - uv.y).Finish());
        }
    }

    void WriteFaces()
    {
        long long previousGroup = INT_MAX; // so that a first face of group 2147483647 writes no group line
        for (const OBJFace& face : m_data.Faces)
        {
            // A group line is written only when the group changes from one face to the next.
            // Groups 1, 1, 2, 1 give "g 1", "g 2" and "g 1" again, because the faces keep their
            // order.
            if (face.GroupID != previousGroup)
            {
                m_stream.WriteLine(m_line.Text("g ").Integer(face.GroupID).Finish());
                previousGroup = face.GroupID;
            }
            WriteFace(face);
        }
    }

private:
    void WriteFace(const OBJFace& face)
    {
        const std::size_t index = face.Index;
        switch (face.Type)
        {
        case OBJFaceType::Triangle:
            // A face whose index is outside the list for its type writes no face line.
            if (index < m_data.Triangles.size())
            {
                const OBJTriangle& t = m_data.Triangles[index];
                // The temporary arrays live until the end of this full expression, so their
                // pointers stay valid during the call.
                WriteCorners(Corners<3>(t.PositionIndices).data(), Corners<3>(t.NormalIndices).data(),
                             Corners<3>(t.UVIndices).data(), 3, true, true);
            }
            break;
        case OBJFaceType::Quad:
            if (index < m_data.Quads.size())
            {
                const OBJQuad& q = m_data.Quads[index];
                WriteCorners(Corners<4>(q.PositionIndices).data(), Corners<4>(q.NormalIndices).data(),
                             Corners<4>(q.UVIndices).data(), 4, true, true);
            }
            break;
        case OBJFaceType::Polygon:
            if (index < m_data.Polygons.size())
            {
                const OBJPolygon& p = m_data.Polygons[index];
                const std::size_t n = p.PositionIndices.size();
                // A normal or UV list may differ in length from the positions. The two flags tell
                // WriteCorners not to read such a list.
                WriteCorners(p.PositionIndices.data(), p.NormalIndices.data(), p.UVIndices.data(), n,
                             p.NormalIndices.size() == n, p.UVIndices.size() == n);
            }
            break;
        default:
            break;
        }
    }

    void WriteCorners(const std::int32_t* positions, const std::int32_t* normals, const std::int32_t* uvs, std::size_t n,
                      bool normalListFits, bool uvListFits)
    {
        // The form is chosen once for the whole face: one index out of range drops that reference
        // from all its corners. The length flag is tested first, so AllIn never runs past a
        // shorter list.
        const CornerForm form{normalListFits && AllIn(normals, n, m_normalCount), uvListFits && AllIn(uvs, n, m_uvCount)};
        m_stream.Write("f ");
        for (std::size_t k = 0; k < n; ++k)
        {
            if (k > 0)
                m_line.Text(" ");
            // 64-bit arithmetic: the largest index plus 1 does not overflow.
            m_line.Integer(static_cast<long long>(positions[k]) + 1);
            // Stored indices count from 0 and OBJ counts from 1. Position 4, UV 6 and normal 8
            // give "5/7/9"; without the UV it is "5//9", and without the normal "5/7".
            if (form.uvs)
                m_line.Text("/").Integer(static_cast<long long>(uvs[k]) + 1);
            if (form.normals)
                m_line.Text(form.uvs ? "/" : "//").Integer(static_cast<long long>(normals[k]) + 1);
            // Each corner is flushed on its own, so a polygon with any number of corners fits the
            // fixed buffer.
            m_stream.Write(m_line.Finish());
        }
        m_stream.NewLine();
    }

    TextOutputStream& m_stream;
    const OBJFormatData& m_data;
    const std::size_t m_normalCount;
    const std::size_t m_uvCount;
    LineBuilder m_line;
};
} // namespace

bool WriteOBJFile(TextOutputStream& stream, const OBJFormatData& data, const OBJWriteOptions& options)
{
    OBJTextWriter writer(stream, data, options);
    // Positions are written whatever the options say; only their colors are optional.
    writer.WriteVertices(options.WriteVertexColors);
    writer.WriteNormals();
    writer.WriteUVs();
    writer.WriteFaces();
    return true;
}

} // namespace ZV
