#include "TextWindows.h"

#include "ZorvaneCore/ParallelFor.h"

#include <cstring>
#include <vector>

namespace ZV
{

namespace
{
// A window must hold the first 4094 characters of a line and the one after them.
constexpr std::size_t kSmallestWindow = 4096;
// Reads of at least this many bytes go in slices of at least kSliceBytes, at most kMaxSlices of them.
constexpr std::size_t kSliceBytes = std::size_t(2) << 20;
constexpr std::size_t kMaxSlices = 16;

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
} // namespace

TextWindows::TextWindows(std::FILE* file, std::size_t windowSize, std::string path)
    // One byte beyond a window for the last line's NUL.
    : m_file(file), m_path(std::move(path)), m_capacity(windowSize < kSmallestWindow ? kSmallestWindow : windowSize)
{
    m_buffer.reset(new char[m_capacity + 1]);
}

std::size_t TextWindows::Fill()
{
    const std::size_t capacity = m_capacity;
    std::size_t filled = m_carried;
    if (!m_path.empty() && !m_atEnd && capacity - filled >= 2 * kSliceBytes)
        filled = FillInSlices(filled);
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

// Reads the slices of [filled, capacity) at the file's current offset; only the run of slices up to
// the first short one counts, and the stream is left just after it, so that the plain reads that
// follow find the end (or go on) exactly as one read would.
std::size_t TextWindows::FillInSlices(std::size_t filled)
{
    const long offset = std::ftell(m_file);
    if (offset < 0)
        return filled;
    const std::size_t bytes = m_capacity - filled;
    std::size_t numSlices = bytes / kSliceBytes;
    numSlices = numSlices > kMaxSlices ? kMaxSlices : numSlices;
    const std::size_t sliceSize = bytes / numSlices;
    std::vector<std::size_t> got(numSlices, 0);
    std::vector<char> failed(numSlices, 0);
    const auto readSlice = [&](std::int32_t i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const std::size_t begin = k * sliceSize;
        const std::size_t size = k + 1 == numSlices ? bytes - begin : sliceSize;
        std::unique_ptr<std::FILE, FileCloser> own(std::fopen(m_path.c_str(), "r"));
        if (!own || std::fseek(own.get(), offset + static_cast<long>(begin), SEEK_SET) != 0)
        {
            failed[k] = 1;
            return;
        }
        for (std::size_t read = 0; read < size;)
        {
            const std::size_t n = std::fread(m_buffer.get() + filled + begin + read, 1, size - read, own.get());
            read += n;
            got[k] = read;
            if (n == 0)
            {
                failed[k] = std::ferror(own.get()) != 0 ? 1 : 0;
                break;
            }
        }
    };
    if (!ParallelFor(static_cast<std::int32_t>(numSlices), readSlice))
        return filled;
    std::size_t total = 0;
    for (std::size_t k = 0; k < numSlices; ++k)
    {
        // A slice that could not be read is left to the plain reads, which report what they find.
        if (failed[k])
            break;
        total += got[k];
        if (got[k] < (k + 1 == numSlices ? bytes - k * sliceSize : sliceSize))
            break;
    }
    if (std::fseek(m_file, offset + static_cast<long>(total), SEEK_SET) != 0)
    {
        m_atEnd = true;
        m_readError = true;
        return filled;
    }
    return filled + total;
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
