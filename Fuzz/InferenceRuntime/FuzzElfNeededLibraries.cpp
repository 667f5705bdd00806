// Shared libraries as hostile bytes: each input is written to an in-memory file, opened by its
// /proc path as the reader opens a library in a plug-in folder, and its needed-library names read
// back. The file lives in memory because rewriting one on disk per run costs a flush and keeps the
// fuzzer at a few hundred runs a second. A file that reads at all yields only names the loader
// could look up: non-empty and inside the file.
#include "ElfNeededLibraries.h"

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
int InputFile()
{
    static const int File = ::memfd_create("library.so", MFD_CLOEXEC);
    if (File < 0)
        std::abort();
    return File;
}

/** Replaces the in-memory file's bytes with the Size bytes at Data. */
void WriteInput(const uint8_t* Data, size_t Size)
{
    if (::ftruncate(InputFile(), 0) != 0)
        std::abort();
    for (size_t Written = 0; Written < Size;)
    {
        const ssize_t Now = ::pwrite(InputFile(), Data + Written, Size - Written, off_t(Written));
        if (Now <= 0)
            std::abort();
        Written += size_t(Now);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const std::string Path = "/proc/self/fd/" + std::to_string(InputFile());
    WriteInput(Data, Size);
    const std::optional<std::vector<FString>> Needed = ReadElfNeededLibraries(Path);
    if (!Needed)
        return 0;
    for (const FString& Name : *Needed)
    {
        if (Name.empty() || Name.size() >= Size)
            std::abort();
    }
    return 0;
}
