#pragma once

#include <cstdint>

namespace ZV
{

// Binary input for file readers that should not name a file API.
class BinaryInputStream
{
public:
    virtual ~BinaryInputStream() = default;
    // True once a read has reached the end of the input.
    virtual bool IsEOF() = 0;
    // Reads `count` bytes into `destination`; true only when all of them were read and the stream is still good.
    virtual bool ReadBytes(void* destination, std::int32_t count) = 0;
    // Clears every error state and moves to the absolute byte `position`.
    virtual void Seek(std::int64_t position) = 0;
};

// Line-oriented text input.
class TextInputStream
{
public:
    virtual ~TextInputStream() = default;
    // True when there is no input or it is at its end.
    virtual bool IsEOF() = 0;
    // Reads one line, at most bufferSize - 1 characters with its line feed kept, zero-terminated.
    // False at the end of input or on an error.
    virtual bool ReadLine(char* buffer, std::int32_t bufferSize) = 0;
};

// Text output; texts are zero-terminated 8-bit strings written as they are.
class TextOutputStream
{
public:
    virtual ~TextOutputStream() = default;
    // Writes `text` and a line end, then flushes.
    virtual void WriteLine(const char* text) = 0;
    // Writes `text` only.
    virtual void Write(const char* text) = 0;
    // Writes a line end, then flushes.
    virtual void NewLine() = 0;
};

} // namespace ZV
