// Reading DT_NEEDED from an ELF64 shared library through its section headers: the dynamic
// section and the string table it links to.

#include "ElfNeededLibraries.h"

#include <cstring>
#include <elf.h>
#include <fstream>

namespace
{
/** A library's headers and tables are small; a file claiming more is not one we load. */
constexpr uint64 MostSections = 4096;
constexpr uint64 MostTableBytes = 64ull << 20;
// The 257th name makes the whole read fail; the list is not cut short.
constexpr uint64 MostNeeded = 256;

// Subtracts rather than adds, since Offset + Bytes could wrap round and seem to fit. With a
// FileSize of 100, an Offset of 90 leaves 10 bytes, so 20 are refused.
bool FitsInFile(uint64 FileSize, uint64 Offset, uint64 Bytes)
{
    return Offset <= FileSize && Bytes <= FileSize - Offset;
}

bool ReadAt(std::ifstream& File, uint64 FileSize, uint64 Offset, void* Into, uint64 Bytes)
{
    if (!FitsInFile(FileSize, Offset, Bytes))
        return false;
    File.seekg(std::streamoff(Offset));
    File.read(static_cast<char*>(Into), std::streamsize(Bytes));
    return bool(File);
}

// The entry size must equal Elf64_Shdr because the section table is read straight into an array of
// that struct.
bool IsElf64LittleEndian(const Elf64_Ehdr& Header)
{
    return std::memcmp(Header.e_ident, ELFMAG, SELFMAG) == 0 && Header.e_ident[EI_CLASS] == ELFCLASS64 &&
           Header.e_ident[EI_DATA] == ELFDATA2LSB && Header.e_shentsize == sizeof(Elf64_Shdr) && Header.e_shnum > 0 &&
           Header.e_shnum <= MostSections;
}

std::optional<std::vector<uint8>> ReadSection(std::ifstream& File, uint64 FileSize, const Elf64_Shdr& Section)
{
    // Checked before the table is made: a small file claiming a large table costs nothing.
    if (Section.sh_size > MostTableBytes || !FitsInFile(FileSize, Section.sh_offset, Section.sh_size))
        return std::nullopt;
    std::vector<uint8> Bytes(Section.sh_size);
    if (!ReadAt(File, FileSize, Section.sh_offset, Bytes.data(), Bytes.size()))
        return std::nullopt;
    return Bytes;
}

/** The NUL-terminated string at Offset of Table; null when it runs past the table. */
std::optional<FString> StringAt(const std::vector<uint8>& Table, uint64 Offset)
{
    if (Offset >= Table.size())
        return std::nullopt;
    // FString is built from a bare pointer below, so a terminator must be found inside the table
    // first, or the copy would run past the buffer.
    const void* End = std::memchr(Table.data() + Offset, '\0', Table.size() - Offset);
    if (!End)
        return std::nullopt;
    return FString(reinterpret_cast<const char*>(Table.data() + Offset));
}
} // namespace

std::optional<std::vector<FString>> ReadElfNeededLibraries(const FString& Path)
{
    // Opened at its end so that tellg gives the file size that the reads are checked against.
    std::ifstream File(Path.c_str(), std::ios::binary | std::ios::ate);
    if (!File)
        return std::nullopt;
    const uint64 FileSize = uint64(File.tellg());
    Elf64_Ehdr Header;
    if (!ReadAt(File, FileSize, 0, &Header, sizeof(Header)) || !IsElf64LittleEndian(Header))
        return std::nullopt;
    std::vector<Elf64_Shdr> Sections(Header.e_shnum);
    if (!ReadAt(File, FileSize, Header.e_shoff, Sections.data(), Sections.size() * sizeof(Elf64_Shdr)))
        return std::nullopt;
    for (const Elf64_Shdr& Section : Sections)
    {
        if (Section.sh_type != SHT_DYNAMIC)
            continue;
        // The link is an index taken from the file, so it is checked before it selects the string
        // table.
        if (Section.sh_link >= Sections.size())
            return std::nullopt;
        const std::optional<std::vector<uint8>> Dynamic = ReadSection(File, FileSize, Section);
        const std::optional<std::vector<uint8>> Strings = ReadSection(File, FileSize, Sections[Section.sh_link]);
        if (!Dynamic || !Strings)
            return std::nullopt;
        std::vector<FString> Needed;
        // Steps by whole entries and ignores a shorter tail: at 16 bytes an entry, a 40-byte
        // section yields two.
        for (size_t At = 0; At + sizeof(Elf64_Dyn) <= Dynamic->size(); At += sizeof(Elf64_Dyn))
        {
            Elf64_Dyn Entry;
            // Copied out rather than read through a cast pointer, so alignment and aliasing rules
            // are met.
            std::memcpy(&Entry, Dynamic->data() + At, sizeof(Entry));
            if (Entry.d_tag == DT_NULL)
                break;
            if (Entry.d_tag != DT_NEEDED)
                continue;
            // For DT_NEEDED the value is an offset into the linked string table, not an address.
            const std::optional<FString> Name = StringAt(*Strings, Entry.d_un.d_val);
            if (!Name || Name->empty() || Needed.size() >= MostNeeded)
                return std::nullopt;
            Needed.push_back(*Name);
        }
        // The first dynamic section decides. A library that needs nothing gives an empty list,
        // which is a success, unlike null.
        return Needed;
    }
    return std::nullopt;
}
