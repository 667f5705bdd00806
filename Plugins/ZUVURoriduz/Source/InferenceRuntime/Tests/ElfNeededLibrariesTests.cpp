// Reading the libraries an ELF library needs: a real one, and cut or damaged copies of it, which
// must fail cleanly and cost no memory the file does not hold, whatever sizes it claims.

#include "ElfNeededLibraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

namespace
{
namespace fs = std::filesystem;

/** The largest block asked of operator new while a read is watched: a damaged file's claimed
 *  table sizes must not turn into blocks of that size. */
std::atomic<bool> bWatchingAllocations{false};
std::atomic<size_t> LargestAllocation{0};

size_t LargestAllocationOf(const fs::path& Path)
{
    LargestAllocation = 0;
    bWatchingAllocations = true;
    (void)ReadElfNeededLibraries(Path.string());
    bWatchingAllocations = false;
    return LargestAllocation;
}

std::vector<char> ReadAll(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

template <typename T> T ReadAt(const std::vector<char>& Bytes, size_t At)
{
    T Value;
    std::memcpy(&Value, Bytes.data() + At, sizeof(T));
    return Value;
}

/** Where a damage is written: from the file's start, in the dynamic section's header, or in the
 *  value of the first needed entry of the dynamic table. */
enum class EFrom
{
    File,
    DynamicHeader,
    FirstNeededValue
};

size_t DynamicHeaderAt(const std::vector<char>& Bytes)
{
    const auto Header = ReadAt<Elf64_Ehdr>(Bytes, 0);
    for (size_t Index = 0; Index < Header.e_shnum; ++Index)
    {
        const size_t At = Header.e_shoff + Index * sizeof(Elf64_Shdr);
        if (ReadAt<Elf64_Shdr>(Bytes, At).sh_type == SHT_DYNAMIC)
            return At;
    }
    ADD_FAILURE() << "the library has no dynamic section";
    return 0;
}

size_t FirstNeededValueAt(const std::vector<char>& Bytes)
{
    const auto Dynamic = ReadAt<Elf64_Shdr>(Bytes, DynamicHeaderAt(Bytes));
    for (size_t At = Dynamic.sh_offset; At < Dynamic.sh_offset + Dynamic.sh_size; At += sizeof(Elf64_Dyn))
    {
        if (ReadAt<Elf64_Dyn>(Bytes, At).d_tag == DT_NEEDED)
            return At + offsetof(Elf64_Dyn, d_un);
    }
    ADD_FAILURE() << "the library needs nothing";
    return 0;
}

size_t PatchBase(const std::vector<char>& Bytes, EFrom From)
{
    switch (From)
    {
    case EFrom::DynamicHeader:
        return DynamicHeaderAt(Bytes);
    case EFrom::FirstNeededValue:
        return FirstNeededValueAt(Bytes);
    case EFrom::File:
        break;
    }
    return 0;
}
} // namespace

namespace
{
void* WatchedAllocate(size_t Size)
{
    if (bWatchingAllocations.load(std::memory_order_relaxed))
    {
        size_t Largest = LargestAllocation.load(std::memory_order_relaxed);
        while (Size > Largest && !LargestAllocation.compare_exchange_weak(Largest, Size))
        {
        }
    }
    if (void* Block = std::malloc(Size ? Size : 1))
        return Block;
    throw std::bad_alloc();
}

// Out of line: inlined where a test object is deleted, free on a block from operator new reads to
// the compiler as a mismatched pair.
[[gnu::noinline]] void WatchedFree(void* Block) noexcept
{
    std::free(Block);
}
} // namespace

void* operator new(size_t Size)
{
    return WatchedAllocate(Size);
}

void* operator new[](size_t Size)
{
    return WatchedAllocate(Size);
}

void operator delete(void* Block) noexcept
{
    WatchedFree(Block);
}

void operator delete[](void* Block) noexcept
{
    WatchedFree(Block);
}

void operator delete(void* Block, size_t) noexcept
{
    WatchedFree(Block);
}

void operator delete[](void* Block, size_t) noexcept
{
    WatchedFree(Block);
}

TEST(ElfNeededLibraries, ReadsTheNeededNamesAndRefusesDamagedFiles)
{
    const fs::path Library = fs::path(QELMARK_FAKE_PLUGIN_LIBRARY_DIR) / "libtest.so";
    const std::optional<std::vector<FString>> Needed = ReadElfNeededLibraries(Library.string());
    ASSERT_TRUE(Needed);
    EXPECT_EQ(*Needed, std::vector<FString>{"libggml.so"});
    EXPECT_FALSE(ReadElfNeededLibraries("/no/such/library.so"));

    const std::vector<char> Bytes = ReadAll(Library);
    const fs::path Damaged = fs::temp_directory_path() / ("qelmark-elf-" + std::to_string(getpid()));
    struct FCase
    {
        const char* Name;
        size_t Size;
        size_t PatchAt;
        std::vector<char> Patch;
        EFrom From = EFrom::File;
    };
    const size_t Offset = offsetof(Elf64_Shdr, sh_offset);
    const size_t Size = offsetof(Elf64_Shdr, sh_size);
    const size_t Link = offsetof(Elf64_Shdr, sh_link);
    const FCase Cases[] = {
        {"empty", 0, 0, {}},
        {"cut inside the header", 40, 0, {}},
        {"cut before the section headers", Bytes.size() / 2, 0, {}},
        {"cut before the last byte", Bytes.size() - 1, 0, {}},
        {"32-bit class", Bytes.size(), 4, {1}},
        {"big-endian", Bytes.size(), 5, {2}},
        {"section headers past the end", Bytes.size(), 0x28, {'\xff', '\xff', '\xff', '\x7f'}},
        {"huge section count", Bytes.size(), 0x3c, {'\xff', '\xff'}},
        {"dynamic table past the end", Bytes.size(), Offset, {'\xff', '\xff', '\xff', '\x7f'}, EFrom::DynamicHeader},
        {"dynamic table larger than the file", Bytes.size(), Size, {0, 0, '\xff', 3}, EFrom::DynamicHeader},
        {"string table past the sections", Bytes.size(), Link, {'\xff', '\xff'}, EFrom::DynamicHeader},
        {"needed name past its string table", Bytes.size(), 0, {'\xff', '\xff', '\xff', '\x7f'}, EFrom::FirstNeededValue},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<char> Copy(Bytes.begin(), Bytes.begin() + std::ptrdiff_t(Case.Size));
        const size_t PatchAt = PatchBase(Bytes, Case.From) + Case.PatchAt;
        std::copy(Case.Patch.begin(), Case.Patch.end(), Copy.begin() + std::ptrdiff_t(PatchAt));
        std::ofstream(Damaged, std::ios::binary | std::ios::trunc).write(Copy.data(), std::streamsize(Copy.size()));
        EXPECT_FALSE(ReadElfNeededLibraries(Damaged.string())) << Case.Name;
        EXPECT_LT(LargestAllocationOf(Damaged), size_t(1) << 20) << Case.Name;
    }
    fs::remove(Damaged);
}
