#pragma once

#include "ZorvaneCore/Streams.h"

#include <cstdio>
#include <string>

namespace ZV
{

// Text lines from a file opened in text mode ("r"). A file that cannot be opened leaves no handle:
// IsEOF is true and every read fails.
class FileTextLineReader : public TextInputStream
{
public:
    explicit FileTextLineReader(const std::string& path);
    ~FileTextLineReader() override;
    FileTextLineReader(const FileTextLineReader&) = delete;
    FileTextLineReader& operator=(const FileTextLineReader&) = delete;

    bool IsEOF() override;
    // Fails for a buffer of fewer than 2 bytes, which could hold no character and would never advance.
    bool ReadLine(char* buffer, std::int32_t bufferSize) override;

private:
    std::FILE* m_file = nullptr;
};

} // namespace ZV
