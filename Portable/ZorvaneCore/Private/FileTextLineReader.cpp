/*
 * Reads a text file line by line through C stdio, closing the handle on destruction.
 */
#include "ZorvaneCore/FileTextLineReader.h"

namespace ZV
{

FileTextLineReader::FileTextLineReader(const std::string& path) : m_file(std::fopen(path.c_str(), "r")) {}

FileTextLineReader::~FileTextLineReader()
{
    if (m_file)
        std::fclose(m_file);
}

bool FileTextLineReader::IsEOF() { return m_file == nullptr || std::feof(m_file) != 0; }

bool FileTextLineReader::ReadLine(char* buffer, std::int32_t bufferSize)
{
    if (m_file == nullptr || buffer == nullptr || bufferSize < 2)
        return false;
    // The newline is kept, and a line longer than the buffer arrives over several calls.
    return std::fgets(buffer, bufferSize, m_file) != nullptr;
}

} // namespace ZV
