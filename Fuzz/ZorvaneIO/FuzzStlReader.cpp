// STL files, binary or text, read from a file and the text grammar also from memory.
#include "FuzzFiles.h"

#include "ZorvaneIO/STLReader.h"

#include <algorithm>
#include <cstring>

namespace
{
// Lines of an in-memory text, handed out as the file line reader does (line feed kept).
class MemoryLineReader : public ZV::TextInputStream
{
public:
    MemoryLineReader(const uint8_t* data, size_t size) : m_data(reinterpret_cast<const char*>(data)), m_size(size) {}

    bool IsEOF() override { return m_position >= m_size; }
    bool ReadLine(char* buffer, std::int32_t bufferSize) override
    {
        if (m_position >= m_size || bufferSize < 2)
            return false;
        std::size_t length = 0;
        const std::size_t limit = static_cast<std::size_t>(bufferSize - 1);
        while (length < limit && m_position + length < m_size)
        {
            if (m_data[m_position + length++] == '\n')
                break;
        }
        std::memcpy(buffer, m_data + m_position, length);
        buffer[length] = '\0';
        m_position += length;
        return true;
    }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = ZV::Fuzzing::WriteInput("input.stl", data, size);
    ZV::STLFormatData fromFile;
    ZV::ReadSTLFile(path, fromFile);

    MemoryLineReader reader(data, size);
    ZV::STLFormatData fromText;
    ZV::ReadSTLText(reader, fromText);
    return 0;
}
