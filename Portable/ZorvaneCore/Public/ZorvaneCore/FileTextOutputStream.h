#pragma once

#include "ZorvaneCore/Streams.h"

#include <fstream>
#include <string>

namespace ZV
{

// Text output to a file, created or truncated on construction. A file that cannot be created leaves
// the stream failed. A null text writes nothing.
class FileTextOutputStream : public TextOutputStream
{
public:
    explicit FileTextOutputStream(const std::string& path);

    void WriteLine(const char* text) override;
    void Write(const char* text) override;
    void NewLine() override;

    // Closes the file; a failure to close marks the stream failed.
    void Close();
    // Whether opening, a write or closing failed.
    bool HasFailed() const;

private:
    std::ofstream m_file;
};

} // namespace ZV
