#include "OBJLineParser.h"

#include "OBJFaceTokens.h"
#include "TextNumbers.h"
#include "ZorvaneIO/OBJReader.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ZV
{
namespace
{
constexpr std::size_t kMaxLineLength = 4094;

bool IsKeyword(const char* text, const char* keyword, std::size_t length)
{
    return std::strncmp(text, keyword, length) == 0 &&
           (text[length] == '\0' || text[length] == ' ' || text[length] == '\t');
}

// NextToken(text, nullptr), inlined: it runs after every number of every vertex line.
[[gnu::always_inline]] inline const char* SkipToNextToken(const char* text)
{
    while (*text != '\0' && *text != ' ' && *text != '\t')
        ++text;
    while (*text == ' ' || *text == '\t')
        ++text;
    return *text == '\0' ? nullptr : text;
}

// Successive tokens after the keyword; a missing one reads as 0. The text is readable up to
// `readLimit`, which lets numbers be read a word at a time even near the line's end.
class TokenWalk
{
public:
    TokenWalk(const char* line, const char* readLimit) : m_token(SkipToNextToken(line)), m_readLimit(readLimit) {}

    bool HasToken() const { return m_token != nullptr; }
    double NextDouble() { return Take<double>(); }
    float NextFloat() { return Take<float>(); }

private:
    template <typename Real>
    [[gnu::always_inline]] Real Take()
    {
        if (!m_token)
            return Real(0);
        const char* end = m_token;
        Real value;
        if constexpr (std::is_same_v<Real, double>)
            value = TextNumbers::ToDoubleInline(m_token, &end, m_readLimit);
        else
            value = TextNumbers::ToFloatInline(m_token, &end, m_readLimit);
        // The next token is found from the end of the number, so its digits are not scanned twice;
        // a conversion that skipped leading blanks may have run past this token, so then start over.
        const bool skippedBlanks = static_cast<unsigned char>(*m_token) <= ' ';
        m_token = SkipToNextToken(skippedBlanks ? m_token : end);
        return value;
    }

    const char* m_token;
    const char* m_readLimit;
};

// Corner indices as written are 1-based; relative (negative) ones are kept, not resolved.
// Wrapping arithmetic keeps the smallest integer from overflowing.
std::int32_t ToZeroBased(int written)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(written) - 1u);
}

// A corner's UV or normal: 0 when the face carries none.
int IndexOr0(const int* list, std::size_t corner)
{
    return list ? ToZeroBased(list[corner]) : 0;
}

const int* ListOrNull(const std::vector<int>& list)
{
    return list.empty() ? nullptr : list.data();
}
} // namespace

void OBJChunk::Reset()
{
    data.HeaderComments.clear();
    data.Positions.clear();
    data.Colors.clear();
    data.Normals.clear();
    data.UVs.clear();
    data.Triangles.clear();
    data.Quads.clear();
    data.Polygons.clear(); // the polygon slots keep their lists for reuse
    data.Faces.clear();
    data.MaterialNames.clear();
    data.MaterialLibraries.clear();
    sawStatement = false;
    firstTaggedFace = SIZE_MAX;
    firstSelectedFace = SIZE_MAX;
    endsTagged = false;
    endGroup = 0;
    endMaterial = -1;
    textBytes = 0;
}

OBJLineParser::OBJLineParser(OBJChunk& chunk)
    : m_chunk(chunk), m_data(chunk.data)
{
    m_positions.reserve(32);
    m_normals.reserve(32);
    m_uvs.reserve(32);
}

void OBJLineParser::ParseText(char* begin, char* end)
{
    m_chunk.textBytes += static_cast<std::size_t>(end - begin);
    for (char* line = begin; line < end;)
    {
        char* feed = static_cast<char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        char* next = feed ? feed + 1 : end;
        std::size_t length = static_cast<std::size_t>((feed ? feed : end) - line);
        if (length > kMaxLineLength)
        {
            // The rest of an over-long line is never read as lines of its own; a token cut at the
            // limit is dropped rather than read in part.
            const char after = line[kMaxLineLength];
            length = kMaxLineLength;
            if (after != ' ' && after != '\t' && after != '\r')
            {
                while (length > 0 && line[length - 1] != ' ' && line[length - 1] != '\t')
                    --length;
            }
        }
        else if (length > 0 && line[length - 1] == '\r')
        {
            --length;
        }
        line[length] = '\0';
        ParseLineWithin(line, length, end);
        line = next;
    }
}

void OBJLineParser::ParseLine(char* line, std::size_t length)
{
    ParseLineWithin(line, length, line + length);
}

void OBJLineParser::ParseLineWithin(char* line, std::size_t length, const char* readLimit)
{
    m_lineEnd = line + length;
    m_readLimit = readLimit;
    while (*line == ' ' || *line == '\t')
        ++line;
    if (*line == '\0')
        return;
    if (*line == '#' || *line == '/')
        return ParseComment(line);

    m_chunk.sawStatement = true;
    switch (*line)
    {
    case 'v':
        if (line[1] == 'n')
            return ParseNormal(line);
        if (line[1] == 't')
            return ParseUV(line);
        return ParseVertex(line);
    case 'f':
        return ParseFace(line);
    case 'g':
        // Wrapping arithmetic: counting up from the largest group must not overflow.
        m_chunk.endGroup = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_chunk.endGroup) + 1u);
        return;
    default:
        if (IsKeyword(line, "mtllib", 6))
            return ParseMaterialLibraries(line);
        if (IsKeyword(line, "usemtl", 6))
            return SelectMaterial(line);
        return; // o, s, l and unknown statements change nothing
    }
}

void OBJLineParser::ParseComment(const char* text)
{
    if (!m_chunk.sawStatement)
        m_data.HeaderComments.emplace_back(text);
    if (const char* tag = std::strstr(text, "mm_gid"))
    {
        const char* value = NextToken(tag, nullptr);
        m_chunk.endGroup = value ? TextNumbers::ToInt(value) : 0;
        if (!m_chunk.endsTagged)
        {
            m_chunk.endsTagged = true;
            m_chunk.firstTaggedFace = m_data.Faces.size();
        }
    }
}

[[gnu::flatten]] void OBJLineParser::ParseVertex(const char* text)
{
    TokenWalk walk(text, m_readLimit);
    const double x = walk.NextDouble();
    const double y = walk.NextDouble();
    const double z = walk.NextDouble();
    m_data.Positions.push_back(Vector3d(x, y, z));
    // A fourth value is always the start of a colour, never a homogeneous weight.
    if (walk.HasToken())
    {
        const float r = walk.NextFloat();
        const float g = walk.NextFloat();
        const float b = walk.NextFloat();
        m_data.Colors.push_back(Vector3f(r, g, b));
    }
}

[[gnu::flatten]] void OBJLineParser::ParseNormal(const char* text)
{
    TokenWalk walk(text, m_readLimit);
    const double x = walk.NextDouble();
    const double y = walk.NextDouble();
    const double z = walk.NextDouble();
    m_data.Normals.push_back(Vector3d(x, y, z));
}

[[gnu::flatten]] void OBJLineParser::ParseUV(const char* text)
{
    TokenWalk walk(text, m_readLimit);
    const double u = walk.NextDouble();
    const double v = walk.NextDouble();
    m_data.UVs.push_back(Vector2d(u, 1.0 - v));
}

// Flattened, like the vertex lines: the appends of records (library templates the compiler would
// otherwise call through the symbol table) run once per line.
[[gnu::flatten]] void OBJLineParser::ParseFace(char* text)
{
    // Most face lines are triangles or quads of plain corners, read without the lists; any other
    // line goes through the general reading.
    OBJPlainFace plain;
    const int plainCorners = ParsePlainOBJFace(text, m_readLimit, plain);
    if (plainCorners >= 3)
    {
        const std::size_t corners = static_cast<std::size_t>(plainCorners);
        const int* normals = static_cast<std::size_t>(plain.numNormals) == corners ? plain.normals : nullptr;
        const int* uvs = static_cast<std::size_t>(plain.numUVs) == corners ? plain.uvs : nullptr;
        if (corners == 3)
            AppendTriangle(plain.positions, normals, uvs);
        else
            AppendQuad(plain.positions, normals, uvs);
        return;
    }
    if (plainCorners >= 0)
        return; // fewer than three corners make no face

    ParseOBJFaceIndices(text, m_lineEnd, m_positions, m_normals, m_uvs);
    const std::size_t corners = m_positions.size();
    if (corners == 3)
        AppendTriangle(m_positions.data(), ListOrNull(m_normals), ListOrNull(m_uvs));
    else if (corners == 4)
        AppendQuad(m_positions.data(), ListOrNull(m_normals), ListOrNull(m_uvs));
    else if (corners > 4)
        AppendPolygon();
}

inline void OBJLineParser::AppendTriangle(const int* positions, const int* normals, const int* uvs)
{
    OBJTriangle triangle;
    for (int k = 0; k < 3; ++k)
    {
        const std::size_t corner = static_cast<std::size_t>(k);
        triangle.PositionIndices[k] = ToZeroBased(positions[corner]);
        triangle.NormalIndices[k] = IndexOr0(normals, corner);
        triangle.UVIndices[k] = IndexOr0(uvs, corner);
    }
    AppendFace(OBJFaceType::Triangle, m_data.Triangles.push_back(triangle));
}

inline void OBJLineParser::AppendQuad(const int* positions, const int* normals, const int* uvs)
{
    OBJQuad quad;
    for (int k = 0; k < 4; ++k)
    {
        const std::size_t corner = static_cast<std::size_t>(k);
        quad.PositionIndices[k] = ToZeroBased(positions[corner]);
        quad.NormalIndices[k] = IndexOr0(normals, corner);
        quad.UVIndices[k] = IndexOr0(uvs, corner);
    }
    AppendFace(OBJFaceType::Quad, m_data.Quads.push_back(quad));
}

void OBJLineParser::AppendPolygon()
{
    const std::size_t index = m_data.Polygons.append_n(1);
    OBJPolygon& polygon = m_data.Polygons[index];
    const std::size_t corners = m_positions.size();
    const int* normals = ListOrNull(m_normals);
    const int* uvs = ListOrNull(m_uvs);
    polygon.PositionIndices.resize(corners);
    polygon.NormalIndices.resize(corners);
    polygon.UVIndices.resize(corners);
    for (std::size_t corner = 0; corner < corners; ++corner)
    {
        polygon.PositionIndices[corner] = ToZeroBased(m_positions[corner]);
        polygon.NormalIndices[corner] = IndexOr0(normals, corner);
        polygon.UVIndices[corner] = IndexOr0(uvs, corner);
    }
    AppendFace(OBJFaceType::Polygon, index);
}

inline void OBJLineParser::AppendFace(OBJFaceType type, std::size_t index)
{
    OBJFace face;
    face.Type = type;
    face.Index = static_cast<std::uint32_t>(index & OBJFace::MaxIndex); // joining the chunks sets the final index
    face.GroupID = m_chunk.endGroup;
    face.MaterialID = m_chunk.endMaterial;
    m_data.Faces.push_back(face);
}

void OBJLineParser::ParseMaterialLibraries(const char* text)
{
    int length = 0;
    for (const char* token = NextToken(text, nullptr); token != nullptr;)
    {
        const char* next = NextToken(token, &length);
        m_data.MaterialLibraries.emplace_back(token, static_cast<std::size_t>(length));
        token = next;
    }
}

void OBJLineParser::SelectMaterial(const char* text)
{
    const char* token = NextToken(text, nullptr);
    if (!token)
        return;
    int length = 0;
    NextToken(token, &length);
    std::string name(token, static_cast<std::size_t>(length));
    const auto [it, inserted] = m_materialIndices.try_emplace(name, static_cast<std::int32_t>(m_data.MaterialNames.size()));
    if (inserted)
        m_data.MaterialNames.push_back(std::move(name));
    if (m_chunk.endMaterial < 0)
        m_chunk.firstSelectedFace = m_data.Faces.size();
    m_chunk.endMaterial = it->second;
}

} // namespace ZV
