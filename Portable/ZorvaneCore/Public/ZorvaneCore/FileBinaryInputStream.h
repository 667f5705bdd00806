#pragma once

#include "ZorvaneCore/Streams.h"

#include <fstream>
#include <string>

namespace ZV
{

// Binary input from a file. A file that cannot be opened leaves the stream failed: every read fails.
class FileBinaryInputStream : public BinaryInputStream
{
public:
    explicit FileBinaryInputStream(const std::string& path);

    bool IsEOF() override;
    bool ReadBytes(void* destination, std::int32_t count) override;
    void Seek(std::int64_t position) override;

    // Closes the file; a failure to close marks the stream failed.
    void Close();
    // Whether the stream is in a failed or bad state.
    bool HasFailed() const;

private:
    std::ifstream m_file;
};

} // namespace ZV
