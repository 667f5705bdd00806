#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace ZV
{

// Reads a text file in large windows of whole lines, so that the lines of a window can be parsed
// in parallel. Every line of a window ends in a line feed, except the last line of the file.
// A line that does not fit a window at all is handed out as far as it fits (more than enough for
// its first 4094 characters and the one after them) and the rest of it is skipped.
// Given the file's path, large windows are read in slices side by side on the host's parallel
// backend, each slice through a handle of its own; the bytes are the same as one read gives.
class TextWindows
{
public:
    // Windows hold `windowSize` bytes, and never fewer than 4096.
    TextWindows(std::FILE* file, std::size_t windowSize, std::string path = {});

    // The next window [begin, end); the byte at `end` may be written. False at the end of the file
    // or after a read error.
    bool Next(char*& begin, char*& end);

    bool HasReadError() const { return m_readError; }

private:
    std::size_t Fill();
    std::size_t FillInSlices(std::size_t filled);
    void SkipRestOfLine();

    std::FILE* m_file;
    std::string m_path; // empty: every read goes through m_file
    std::unique_ptr<char[]> m_buffer; // left uninitialised: every byte handed out was read first
    std::size_t m_capacity;
    std::size_t m_carryStart = 0; // an unfinished line after the last window, to move to the front
    std::size_t m_carried = 0;
    bool m_atEnd = false;
    bool m_readError = false;
    bool m_skipLine = false;
};

} // namespace ZV
