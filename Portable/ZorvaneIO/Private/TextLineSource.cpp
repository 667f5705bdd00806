/*
 * Serves lines straight out of one buffer, where the bytes from m_begin to m_end are still unread.
 * Refill moves those bytes to the front, so a returned line is good only until the next NextLine
 * call. An overlong line is served from m_headLine instead and sets m_skipPending, which makes the
 * next call discard the rest of it first.
 */
#include "TextLineSource.h"

#include <cstring>

namespace ZV
{
namespace
{
constexpr std::size_t kBufferSize = 1 << 16;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

TextLineSource::TextLineSource(const std::string& path)
    : m_file(std::fopen(path.c_str(), "r"))
{
    if (m_file)
        m_buffer.resize(kBufferSize + 1); // one byte beyond the data for the last line's terminator
}

TextLineSource::~TextLineSource()
{
    if (m_file)
        std::fclose(m_file);
}

bool TextLineSource::Refill()
{
    if (m_atEnd || !m_file)
        return false;
    if (m_begin > 0)
    {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // NextLine refills only with at most MaxLineLength bytes unread, and SkipRestOfLine with none,
    // so there is always room and a result of 0 means the end or an error.
    const std::size_t got = std::fread(m_buffer.data() + m_end, 1, kBufferSize - m_end, m_file);
    m_end += got;
    if (got == 0)
    {
        m_atEnd = true;
        m_readError = std::ferror(m_file) != 0;
    }
    return got > 0;
}

void TextLineSource::SkipRestOfLine()
{
    for (;;)
    {
        const char* data = m_buffer.data() + m_begin;
        if (const void* feed = std::memchr(data, '\n', m_end - m_begin))
        {
            m_begin += static_cast<std::size_t>(static_cast<const char*>(feed) - data) + 1;
            return;
        }
        m_begin = m_end;
        if (!Refill())
            return;
    }
}

char* TextLineSource::TakeOverlongHead()
{
    char* data = m_buffer.data() + m_begin;
    std::size_t length = MaxLineLength;
    // A blank right after the limit means the last token ended there and is kept whole. Otherwise
    // the head is cut back to just after its last space or tab, or to nothing if it has none.
    if (!IsBlank(data[MaxLineLength]))
    {
        while (length > 0 && data[length - 1] != ' ' && data[length - 1] != '\t')
            --length;
    }
    std::memcpy(m_headLine, data, length);
    m_headLine[length] = '\0';
    m_begin += MaxLineLength;
    m_skipPending = true;
    return m_headLine;
}

bool TextLineSource::NextLine(char*& line, std::size_t& length)
{
    if (m_skipPending)
    {
        m_skipPending = false;
        SkipRestOfLine();
    }
    for (;;)
    {
        char* data = m_buffer.data() + m_begin;
        const std::size_t available = m_end - m_begin;
        // One byte more than the limit, so that a line of exactly 4094 characters is found
        // together with its line feed.
        const std::size_t window = available < MaxLineLength + 1 ? available : MaxLineLength + 1;
        std::size_t lineLength = 0;
        if (const void* feed = std::memchr(data, '\n', window))
        {
            lineLength = static_cast<std::size_t>(static_cast<const char*>(feed) - data);
            m_begin += lineLength + 1;
        }
        else if (available > MaxLineLength)
        {
            line = TakeOverlongHead();
            length = std::strlen(line);
            return true;
        }
        else if (Refill())
        {
            // Refill may have moved the data, so the pointers are taken afresh.
            continue;
        }
        else if (available > 0)
        {
            lineLength = available; // the last line has no line feed
            m_begin = m_end;
        }
        else
        {
            return false;
        }
        if (lineLength > 0 && data[lineLength - 1] == '\r')
            --lineLength;
        // Overwrites the line feed or carriage return, or the byte after the data for an
        // unterminated last line.
        data[lineLength] = '\0';
        line = data;
        length = lineLength;
        return true;
    }
}

} // namespace ZV
