/*
 * Reads raw bytes through a file stream, whose state flags carry end-of-file and failure between
 * calls.
 */
#include "ZorvaneCore/FileBinaryInputStream.h"

namespace ZV
{

FileBinaryInputStream::FileBinaryInputStream(const std::string& path) : m_file(path, std::ios::in | std::ios::binary) {}

bool FileBinaryInputStream::IsEOF() { return m_file.eof(); }

bool FileBinaryInputStream::ReadBytes(void* destination, std::int32_t count)
{
    if (count < 0 || (destination == nullptr && count != 0))
        return false;
    m_file.read(static_cast<char*>(destination), count);
    // A short read returns false, though the available bytes were copied.
    return m_file.good();
}

void FileBinaryInputStream::Seek(std::int64_t position)
{
    // A fail bit left by reading past the end would block the seek.
    m_file.clear();
    m_file.seekg(position, std::ios::beg);
}

void FileBinaryInputStream::Close()
{
    if (m_file.is_open())
        m_file.close();
}

bool FileBinaryInputStream::HasFailed() const { return m_file.fail(); }

} // namespace ZV
