// Writes the seed inputs of FuzzElfNeededLibraries into <seed root>/FuzzElfNeededLibraries: small
// ELF64 shared libraries laid out as a linker lays them out (file header, a PT_DYNAMIC program
// header, the dynamic and string tables, the section headers with their names), one needing two
// libraries beside a soname and a run path, one needing none, and one whose dynamic table goes on
// past its terminating entry. Run by hand when the reader grows.
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using FBytes = std::vector<uint8_t>;

template <typename T> void Append(FBytes& Bytes, const T& Value)
{
    const auto* From = reinterpret_cast<const uint8_t*>(&Value);
    Bytes.insert(Bytes.end(), From, From + sizeof(T));
}

/** A NUL-led string table; Add returns each string's offset in it. */
struct FStringTable
{
    FBytes Bytes{0};
    Elf64_Xword Add(const std::string& Text)
    {
        const Elf64_Xword At = Bytes.size();
        Bytes.insert(Bytes.end(), Text.begin(), Text.end());
        Bytes.push_back(0);
        return At;
    }
};

/** Dynamic entries by tag; a string value names an entry of the dynamic string table. */
struct FEntry
{
    Elf64_Sxword Tag;
    std::string Text;
};

FBytes MakeLibrary(const std::vector<FEntry>& Entries, size_t EntriesAfterNull)
{
    FStringTable DynamicStrings;
    FBytes Dynamic;
    for (const FEntry& Entry : Entries)
        Append(Dynamic, Elf64_Dyn{Entry.Tag, {Entry.Text.empty() ? 0 : DynamicStrings.Add(Entry.Text)}});
    Append(Dynamic, Elf64_Dyn{DT_NULL, {0}});
    for (size_t Extra = 0; Extra < EntriesAfterNull; ++Extra)
        Append(Dynamic, Elf64_Dyn{DT_NEEDED, {DynamicStrings.Add("libafter" + std::to_string(Extra) + ".so")}});

    FStringTable SectionNames;
    const Elf64_Word DynstrName = Elf64_Word(SectionNames.Add(".dynstr"));
    const Elf64_Word DynamicName = Elf64_Word(SectionNames.Add(".dynamic"));
    const Elf64_Word ShstrtabName = Elf64_Word(SectionNames.Add(".shstrtab"));

    const Elf64_Off DynstrAt = sizeof(Elf64_Ehdr) + sizeof(Elf64_Phdr);
    const Elf64_Off DynamicAt = (DynstrAt + DynamicStrings.Bytes.size() + 7) & ~Elf64_Off(7);
    const Elf64_Off ShstrtabAt = DynamicAt + Dynamic.size();
    const Elf64_Off SectionsAt = (ShstrtabAt + SectionNames.Bytes.size() + 7) & ~Elf64_Off(7);

    Elf64_Ehdr Header{};
    std::memcpy(Header.e_ident, ELFMAG, SELFMAG);
    Header.e_ident[EI_CLASS] = ELFCLASS64;
    Header.e_ident[EI_DATA] = ELFDATA2LSB;
    Header.e_ident[EI_VERSION] = EV_CURRENT;
    Header.e_type = ET_DYN;
    Header.e_machine = EM_X86_64;
    Header.e_version = EV_CURRENT;
    Header.e_phoff = sizeof(Elf64_Ehdr);
    Header.e_shoff = SectionsAt;
    Header.e_ehsize = sizeof(Elf64_Ehdr);
    Header.e_phentsize = sizeof(Elf64_Phdr);
    Header.e_phnum = 1;
    Header.e_shentsize = sizeof(Elf64_Shdr);
    Header.e_shnum = 4;
    Header.e_shstrndx = 3;

    Elf64_Phdr DynamicSegment{};
    DynamicSegment.p_type = PT_DYNAMIC;
    DynamicSegment.p_flags = PF_R | PF_W;
    DynamicSegment.p_offset = DynamicAt;
    DynamicSegment.p_vaddr = DynamicSegment.p_paddr = DynamicAt;
    DynamicSegment.p_filesz = DynamicSegment.p_memsz = Dynamic.size();
    DynamicSegment.p_align = 8;

    FBytes File;
    Append(File, Header);
    Append(File, DynamicSegment);
    File.insert(File.end(), DynamicStrings.Bytes.begin(), DynamicStrings.Bytes.end());
    File.resize(DynamicAt);
    File.insert(File.end(), Dynamic.begin(), Dynamic.end());
    File.insert(File.end(), SectionNames.Bytes.begin(), SectionNames.Bytes.end());
    File.resize(SectionsAt);

    Append(File, Elf64_Shdr{});
    Append(File, Elf64_Shdr{DynstrName, SHT_STRTAB, SHF_ALLOC, DynstrAt, DynstrAt, DynamicStrings.Bytes.size(), 0, 0, 1, 0});
    Append(File, Elf64_Shdr{DynamicName, SHT_DYNAMIC, SHF_ALLOC | SHF_WRITE, DynamicAt, DynamicAt, Dynamic.size(), 1, 0, 8,
                            sizeof(Elf64_Dyn)});
    Append(File, Elf64_Shdr{ShstrtabName, SHT_STRTAB, 0, 0, ShstrtabAt, SectionNames.Bytes.size(), 0, 0, 1, 0});
    return File;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed root>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path Folder = std::filesystem::path(argv[1]) / "FuzzElfNeededLibraries";
    std::filesystem::create_directories(Folder);
    const std::pair<const char*, FBytes> Seeds[] = {
        {"needs-two.so",
         MakeLibrary({{DT_NEEDED, "libggml.so"}, {DT_SONAME, "libmodule.so"}, {DT_NEEDED, "libc.so.6"},
                      {DT_RUNPATH, "$ORIGIN/../lib"}},
                     0)},
        {"needs-none.so", MakeLibrary({{DT_SONAME, "libalone.so"}}, 0)},
        {"entries-after-end.so", MakeLibrary({{DT_NEEDED, "libggml-base.so"}}, 2)},
    };
    for (const auto& [Name, Bytes] : Seeds)
        std::ofstream(Folder / Name, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()),
                                                             std::streamsize(Bytes.size()));
    return 0;
}
