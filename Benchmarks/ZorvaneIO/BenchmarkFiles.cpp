/*
 * Generates mesh files whose content depends only on the size argument. The OBJ functions send
 * every line through one FastWriter, which gathers text in memory and writes it out in large
 * blocks, and each grid helper appends one section to it. All sections walk the vertices in the
 * same order, i outside and j inside, and the face indices rely on that. The STL function goes
 * past FastWriter and batches fixed-size binary records itself.
 */
#include "BenchmarkFiles.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace ZV::Bench
{
namespace
{
// Buffered text output with locale-free number formatting, so that generating 150 MB is quick.
class FastWriter
{
public:
    explicit FastWriter(const std::string& path) : m_file(path, std::ios::binary | std::ios::trunc) { m_buffer.reserve(1 << 22); }
    // The body runs before the members are destroyed, so the file is still open for this last
    // write.
    ~FastWriter() { Flush(); }

    void Text(const char* text) { m_buffer.append(text); }
    void Real(double value)
    {
        char digits[64];
        const auto end = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, 6).ptr;
        m_buffer.append(digits, end);
    }
    void Int(long long value)
    {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
        m_buffer.append(digits, end);
    }
    void EndLine()
    {
        m_buffer.push_back('\n');
        // Leaves 256 bytes free for the next line, so a line up to that length never makes the
        // 4,194,304-byte buffer grow.
        if (m_buffer.size() > (1 << 22) - 256)
            Flush();
    }
    std::uint64_t Size()
    {
        // The stream knows nothing of bytes still in the buffer, so without this its position
        // would fall short.
        Flush();
        return static_cast<std::uint64_t>(m_file.tellp());
    }

private:
    void Flush()
    {
        m_file.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_buffer.clear();
    }

    std::ofstream m_file;
    std::string m_buffer;
};

// Takes grid indices, not positions: a wave spans about 126 steps of i and 209 of j at any grid
// size.
double Height(int i, int j)
{
    return 0.25 * std::sin(i * 0.05) * std::cos(j * 0.03);
}


void WriteGridPositions(FastWriter& out, int gridSize)
{
    const int side = gridSize + 1;
    const double step = 1.0 / gridSize;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
        {
            out.Text("v ");
            out.Real(i * step);
            out.Text(" ");
            out.Real(j * step);
            out.Text(" ");
            out.Real(Height(i, j));
            out.EndLine();
        }
}

void WriteGridUVs(FastWriter& out, int gridSize)
{
    const int side = gridSize + 1;
    const double step = 1.0 / gridSize;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
        {
            out.Text("vt ");
            out.Real(i * step);
            out.Text(" ");
            // V runs against j, from 1 at j = 0 down to 0 at j = gridSize.
            out.Real(1.0 - j * step);
            out.EndLine();
        }
}

void WriteGridNormals(FastWriter& out, int gridSize)
{
    const int side = gridSize + 1;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
        {
            out.Text("vn ");
            out.Real(-0.1 * std::cos(i * 0.05));
            out.Text(" ");
            out.Real(0.1 * std::sin(j * 0.03));
            out.Text(" 0.990000");
            out.EndLine();
        }
}

// Two triangles per quad; every corner names its vertex's UV and normal when `withUVs` is set
// ("a/a/a"), its normal only otherwise ("a//a").
void WriteGridFaces(FastWriter& out, int gridSize, bool withUVs)
{
    const int side = gridSize + 1;
    auto corner = [&out, withUVs](long long index) {
        out.Text(" ");
        out.Int(index);
        out.Text("/");
        if (withUVs)
            out.Int(index);
        out.Text("/");
        out.Int(index);
    };
    out.Text("g grid");
    out.EndLine();
    for (int i = 0; i < gridSize; ++i)
        for (int j = 0; j < gridSize; ++j)
        {
            // OBJ indices start at 1, and a row holds `side` vertices. With gridSize 2, side is 3,
            // and quad i = 1, j = 0 has a = 4, b = 5, c = 7, d = 8, giving triangles 4 7 8 and 4 8
            // 5, both counter-clockwise seen from +Z. The cast widens before the product can
            // overflow an int.
            const long long a = 1LL + static_cast<long long>(i) * side + j;
            const long long b = a + 1;
            const long long c = a + side;
            const long long d = c + 1;
            out.Text("f");
            corner(a);
            corner(c);
            corner(d);
            out.EndLine();
            out.Text("f");
            corner(a);
            corner(d);
            corner(b);
            out.EndLine();
        }
}
} // namespace

std::uint64_t WriteGridOBJ(const std::string& path, int gridSize)
{
    FastWriter out(path);
    out.Text("# generated grid for reading benchmarks");
    out.EndLine();
    WriteGridPositions(out, gridSize);
    WriteGridNormals(out, gridSize);
    WriteGridFaces(out, gridSize, false);
    return out.Size();
}

std::uint64_t WriteTexturedGridOBJ(const std::string& path, int gridSize)
{
    FastWriter out(path);
    out.Text("# generated textured grid for reading benchmarks");
    out.EndLine();
    WriteGridPositions(out, gridSize);
    WriteGridUVs(out, gridSize);
    WriteGridNormals(out, gridSize);
    WriteGridFaces(out, gridSize, true);
    return out.Size();
}

std::uint64_t WriteBinarySTL(const std::string& path, std::uint32_t triangleCount)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    char header[80] = "binary STL for reading benchmarks";
    file.write(header, sizeof(header));
    file.write(reinterpret_cast<const char*>(&triangleCount), 4);
    std::vector<char> chunk;
    chunk.reserve(50u * 65536u);
    for (std::uint32_t t = 0; t < triangleCount; ++t)
    {
        // A record is 12 floats, normal first and then three corners, plus a two-byte attribute:
        // 50 bytes. Appending the parts separately avoids the padding a struct would add. For t =
        // 1500, values[3] is 0.5 + 3 = 3.5.
        float values[12];
        for (int k = 0; k < 12; ++k)
            values[k] = static_cast<float>(t % 1000) * 0.001f + static_cast<float>(k);
        const char* raw = reinterpret_cast<const char*>(values);
        chunk.insert(chunk.end(), raw, raw + sizeof(values));
        const std::uint16_t attribute = static_cast<std::uint16_t>(t);
        chunk.insert(chunk.end(), reinterpret_cast<const char*>(&attribute), reinterpret_cast<const char*>(&attribute) + 2);
        // Records are 50 bytes, so the size lands exactly on this limit after 65,536 triangles and
        // the reserved storage never grows.
        if (chunk.size() >= 50u * 65536u)
        {
            file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    }
    // Writes the remainder: 2,000,000 triangles leave 33,920 after 30 full chunks.
    file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    return static_cast<std::uint64_t>(file.tellp());
}

} // namespace ZV::Bench
