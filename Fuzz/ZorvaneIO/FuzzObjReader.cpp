// OBJ and MTL text, read as files. The OBJ content is also read with runs cut every few lines and
// must come out the same; and it is written back out, which must stay within its records.
#include "FuzzFiles.h"
#include "OBJReaderSettings.h"

#include "ZorvaneIO/MTLReader.h"
#include "ZorvaneIO/OBJReader.h"
#include "ZorvaneIO/OBJWriter.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Stores no text, yet strlen walks each string up to its terminator, so the writer's output is
// still read in full.
class DiscardingStream : public ZV::TextOutputStream
{
public:
    void WriteLine(const char* text) override { m_bytes += std::strlen(text) + 1; }
    void Write(const char* text) override { m_bytes += std::strlen(text); }
    void NewLine() override { ++m_bytes; }

private:
    std::size_t m_bytes = 0;
};

template <typename Record>
bool SameList(const ZV::unsafe_vector<Record>& a, const ZV::unsafe_vector<Record>& b)
{
    // Sizes are compared first so memcmp stays inside both lists. The comparison is bitwise: a NaN
    // equals the same NaN, while 0.0 and -0.0 differ.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Record)) == 0);
}

bool SameContent(const ZV::OBJFormatData& a, const ZV::OBJFormatData& b)
{
    // The counts must match before the loops below, which index b by a's size.
    if (a.HeaderComments != b.HeaderComments || a.MaterialLibraries != b.MaterialLibraries ||
        a.Polygons.size() != b.Polygons.size() || a.MaterialNames.size() != b.MaterialNames.size())
        return false;
    for (std::size_t i = 0; i < a.Polygons.size(); ++i)
    {
        if (a.Polygons[i].PositionIndices != b.Polygons[i].PositionIndices ||
            a.Polygons[i].NormalIndices != b.Polygons[i].NormalIndices || a.Polygons[i].UVIndices != b.Polygons[i].UVIndices)
            return false;
    }
    for (std::size_t i = 0; i < a.MaterialNames.size(); ++i)
    {
        if (a.MaterialNames[i] != b.MaterialNames[i])
            return false;
    }
    return SameList(a.Positions, b.Positions) && SameList(a.Colors, b.Colors) && SameList(a.Normals, b.Normals) &&
           SameList(a.UVs, b.UVs) && SameList(a.Triangles, b.Triangles) && SameList(a.Quads, b.Quads) &&
           SameList(a.Faces, b.Faces);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = ZV::Fuzzing::WriteInput("input.obj", data, size);

    ZV::OBJFormatData whole;
    // False aborts whatever the input was, so malformed text must still count as a successful
    // read. Empty input does too, since WriteInput then creates an empty file.
    if (!ZV::ReadOBJFile(path, whole, ZV::OBJReadOptions()))
        std::abort(); // the file exists and is readable
    ZV::OBJFormatData cut;
    // Reads the same file again under other settings; a failed read or any difference from the
    // first result aborts.
    if (!ZV::ReadOBJFileWithSettings(path, cut, ZV::OBJReaderSettings{4096, 16, 1}) || !SameContent(whole, cut))
        std::abort();

    DiscardingStream stream;
    ZV::WriteOBJFile(stream, whole, ZV::OBJWriteOptions{true, true, true});

    ZV::MTLFormatData materials;
    // The same bytes now go through the MTL parser. The result is ignored, as arbitrary input may
    // be rejected.
    ZV::ReadMTLFile(path, materials);
    return 0;
}
