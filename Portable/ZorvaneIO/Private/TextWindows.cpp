#include "TextWindows.h"

#include <cstring>

namespace ZV
{

namespace
{
// A window must hold the first 4094 characters of a line and the one after them.
constexpr std::size_t kSmallestWindow = 4096;
} // namespace

TextWindows::TextWindows(std::FILE* file, std::size_t windowSize)
    // One byte beyond a window for the last line's NUL.
    : m_file(file), m_capacity(windowSize < kSmallestWindow ? kSmallestWindow : windowSize)
{
    m_buffer.reset(new char[m_capacity + 1]);
}

std::size_t TextWindows::Fill()
{
    const std::size_t capacity = m_capacity;
    std::size_t filled = m_carried;
    while (filled < capacity && !m_atEnd)
    {
        const std::size_t got = std::fread(m_buffer.get() + filled, 1, capacity - filled, m_file);
        filled += got;
        if (got == 0)
        {
            m_atEnd = true;
            m_readError = std::ferror(m_file) != 0;
        }
    }
    return filled;
}

void TextWindows::SkipRestOfLine()
{
    while (!m_atEnd)
    {
        const std::size_t filled = Fill();
        if (const void* feed = std::memchr(m_buffer.get(), '\n', filled))
        {
            const std::size_t rest = filled - static_cast<std::size_t>(static_cast<const char*>(feed) - m_buffer.get()) - 1;
            std::memmove(m_buffer.get(), static_cast<const char*>(feed) + 1, rest);
            m_carryStart = 0;
            m_carried = rest;
            return;
        }
        m_carried = 0;
    }
    m_carryStart = 0;
    m_carried = 0;
}

bool TextWindows::Next(char*& begin, char*& end)
{
    if (m_skipLine)
    {
        m_skipLine = false;
        SkipRestOfLine();
    }
    if (m_readError)
        return false;
    if (m_carryStart > 0)
    {
        std::memmove(m_buffer.get(), m_buffer.get() + m_carryStart, m_carried);
        m_carryStart = 0;
    }
    const std::size_t filled = Fill();
    if (filled == 0 || m_readError)
        return false;
    char* data = m_buffer.get();
    std::size_t length = filled;
    if (!m_atEnd)
    {
        // Cut after the last line feed; the unfinished line moves to the front for the next window.
        const char* lastFeed = nullptr;
        for (const char* p = data + filled; p > data && !lastFeed;)
        {
            --p;
            if (*p == '\n')
                lastFeed = p;
        }
        if (lastFeed)
        {
            length = static_cast<std::size_t>(lastFeed - data) + 1;
        }
        else
        {
            m_skipLine = true; // one line fills the whole window
        }
    }
    begin = data;
    end = data + length;
    m_carryStart = length;
    m_carried = filled - length;
    return true;
}

} // namespace ZV
