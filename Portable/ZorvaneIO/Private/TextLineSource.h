#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace ZV
{

// Reads a text file line by line through a buffer, for the MTL reader.
//
// A line is handed out without its line feed and one carriage return before it, NUL-terminated and
// writable. Lines longer than MaxLineLength are not split into further lines: the caller gets their
// first MaxLineLength characters, cut back to the last blank when a token runs on past that point
// (so no half token is read), and the rest of the line is skipped.
class TextLineSource
{
public:
    static constexpr std::size_t MaxLineLength = 4094;

    // Opens the file with the C library in text mode ("r").
    explicit TextLineSource(const std::string& path);
    ~TextLineSource();
    TextLineSource(const TextLineSource&) = delete;
    TextLineSource& operator=(const TextLineSource&) = delete;

    bool IsOpen() const { return m_file != nullptr; }

    // The next line and its length; false at the end of the file or on a read error.
    bool NextLine(char*& line, std::size_t& length);

    // True once a read of the file has failed (as opposed to reaching its end).
    bool HasReadError() const { return m_readError; }

private:
    // Moves the unread bytes to the front and appends what the file has; false when nothing was added.
    bool Refill();
    // Discards input up to and including the next line feed.
    void SkipRestOfLine();
    char* TakeOverlongHead();

    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
    bool m_readError = false;
    bool m_skipPending = false;
    char m_headLine[MaxLineLength + 1] = {};
};

} // namespace ZV
