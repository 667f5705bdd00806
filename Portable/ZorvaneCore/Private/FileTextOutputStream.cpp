/*
 * Writes text to a file that is truncated on opening, flushing at each line end.
 */
#include "ZorvaneCore/FileTextOutputStream.h"

namespace ZV
{

FileTextOutputStream::FileTextOutputStream(const std::string& path) : m_file(path, std::ios::out | std::ios::trunc) {}

void FileTextOutputStream::WriteLine(const char* text)
{
    Write(text);
    NewLine();
}

void FileTextOutputStream::Write(const char* text)
{
    if (text != nullptr)
        m_file << text;
}

void FileTextOutputStream::NewLine()
{
    m_file << '\n';
    m_file.flush();
}

void FileTextOutputStream::Close()
{
    // Closing a file that is not open would set the fail bit that HasFailed reports.
    if (m_file.is_open())
        m_file.close();
}

bool FileTextOutputStream::HasFailed() const { return m_file.fail(); }

} // namespace ZV
