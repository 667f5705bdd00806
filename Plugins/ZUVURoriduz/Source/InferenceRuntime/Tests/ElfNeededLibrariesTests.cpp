// Reading the libraries an ELF library needs: a real one, and cut or damaged copies of it, which
// must fail cleanly.

#include "ElfNeededLibraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;

std::vector<char> ReadAll(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}
} // namespace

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
    };
    const FCase Cases[] = {
        {"empty", 0, 0, {}},
        {"cut inside the header", 40, 0, {}},
        {"cut before the section headers", Bytes.size() / 2, 0, {}},
        {"cut before the last byte", Bytes.size() - 1, 0, {}},
        {"32-bit class", Bytes.size(), 4, {1}},
        {"big-endian", Bytes.size(), 5, {2}},
        {"section headers past the end", Bytes.size(), 0x28, {'\xff', '\xff', '\xff', '\x7f'}},
        {"huge section count", Bytes.size(), 0x3c, {'\xff', '\xff'}},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<char> Copy(Bytes.begin(), Bytes.begin() + std::ptrdiff_t(Case.Size));
        std::copy(Case.Patch.begin(), Case.Patch.end(), Copy.begin() + std::ptrdiff_t(Case.PatchAt));
        std::ofstream(Damaged, std::ios::binary | std::ios::trunc).write(Copy.data(), std::streamsize(Copy.size()));
        EXPECT_FALSE(ReadElfNeededLibraries(Damaged.string())) << Case.Name;
    }
    fs::remove(Damaged);
}
