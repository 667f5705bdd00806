/*
 * Loads whole files into memory and saves buffers as whole files through POSIX descriptors.
 * Loading is layered: the line array splits the string, the string is made from the byte array,
 * and the byte array opens the path and hands the descriptor to ReadAll with a size limit. Both
 * save calls go through WriteAtomically, which fills a temporary file beside the target and
 * renames it into place, so a reader sees either the old content or the new. Failures come back as
 * false.
 */
#include "Misc/FileHelper.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool ReadAll(int Descriptor, std::vector<uint8>& Out, int64 MaxBytes)
{
    struct stat Info{};
    // Checking the open descriptor instead of the path ensures that the file examined is the one
    // read.
    if (fstat(Descriptor, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_size > MaxBytes)
    {
        return false;
    }
    Out.resize(static_cast<size_t>(Info.st_size));
    size_t Done = 0;
    while (Done < Out.size())
    {
        const ssize_t Got = read(Descriptor, Out.data() + Done, Out.size() - Done);
        if (Got < 0 && errno == EINTR)
        {
            continue;
        }
        if (Got <= 0)
        {
            break;  // the file shrank while we read it: keep what was there
        }
        Done += static_cast<size_t>(Got);
    }
    Out.resize(Done);
    // A file that grew past the limit while we read it is refused too.
    uint8 Extra = 0;
    // With a limit of 100, a file that yields 100 bytes and then one more is refused, while one
    // that was 60 bytes and grew meanwhile is accepted with its first 60.
    return read(Descriptor, &Extra, 1) == 0 || int64(Done) < MaxBytes;
}

bool WriteAll(int Descriptor, const void* Data, size_t Size)
{
    const uint8* Bytes = static_cast<const uint8*>(Data);
    size_t Done = 0;
    while (Done < Size)
    {
        // A write may take fewer bytes than asked, so the next round resumes at Done.
        const ssize_t Wrote = write(Descriptor, Bytes + Done, Size - Done);
        if (Wrote < 0 && errno == EINTR)
        {
            continue;
        }
        if (Wrote <= 0)
        {
            return false;
        }
        Done += static_cast<size_t>(Wrote);
    }
    return true;
}

bool PrepareFolder(const FString& Folder, bool bSecret)
{
    // A target such as "a.txt" has no folder part, so there is nothing to create.
    if (Folder.empty())
    {
        return true;
    }
    if (!IFileManager::Get().MakeDirectory(*Folder, true))
    {
        return false;
    }
    // This narrows the folder to its owner even when it existed before the call.
    return !bSecret || chmod(*Folder, 0700) == 0;
}

bool WriteAtomically(const void* Data, size_t Size, const char* Path, EFileWrite Flags)
{
    static std::atomic<uint32> Counter{0};
    const bool bSecret = Flags == EFileWrite::Secret;
    const FString Target(Path);
    if (Target.empty() || !PrepareFolder(FPaths::GetPath(Target), bSecret))
    {
        return false;
    }
    // The process id separates processes and the counter separates calls within one. Staying in
    // the target's folder keeps the rename on one file system, which its atomicity depends on.
    const FString Temporary =
        FString::Printf("%s.tmp%u_%u", Path, FPlatformProcess::GetCurrentProcessId(), Counter.fetch_add(1, std::memory_order_relaxed));
    // O_EXCL fails on an existing name instead of overwriting it. The mode is given at creation,
    // so a secret file has no moment with wider permissions.
    const int Descriptor = open(*Temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bSecret ? 0600 : 0644);
    if (Descriptor < 0)
    {
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    const bool bWritten = WriteAll(Descriptor, Data, Size) && fsync(Descriptor) == 0;
    const bool bClosed = close(Descriptor) == 0;
    if (!bWritten || !bClosed || rename(*Temporary, Path) != 0)
    {
        unlink(*Temporary);
        return false;
    }
    return true;
}
}

bool FFileHelper::LoadFileToArray(std::vector<uint8>& Out, const char* Path, int64 MaxBytes)
{
    Out.clear();
    const int Descriptor = open(Path, O_RDONLY | O_CLOEXEC);
    if (Descriptor < 0)
    {
        return false;
    }
    const bool bRead = ReadAll(Descriptor, Out, MaxBytes);
    close(Descriptor);
    if (!bRead)
    {
        Out.clear();
    }
    return bRead;
}

bool FFileHelper::LoadFileToString(FString& Out, const char* Path, int64 MaxBytes)
{
    std::vector<uint8> Bytes;
    Out.clear();
    if (!LoadFileToArray(Bytes, Path, MaxBytes))
    {
        return false;
    }
    size_t Start = 0;
    // A leading UTF-8 byte order mark is not part of the text.
    if (Bytes.size() >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF)
    {
        Start = 3;
    }
    Out.assign(reinterpret_cast<const char*>(Bytes.data()) + Start, Bytes.size() - Start);
    return true;
}

bool FFileHelper::LoadFileToStringArray(std::vector<FString>& Out, const char* Path, int64 MaxBytes)
{
    Out.clear();
    FString Text;
    if (!LoadFileToString(Text, Path, MaxBytes))
    {
        return false;
    }
    Text.ParseIntoArray(Out, "\n", false);
    // Text ending in a newline leaves an empty last piece: "a\nb\n" should give two lines, not
    // three.
    if (!Out.empty() && Out.back().empty())
    {
        Out.pop_back();
    }
    for (FString& Line : Out)
    {
        if (!Line.empty() && Line.back() == '\r')
        {
            Line.pop_back();
        }
    }
    return true;
}

bool FFileHelper::SaveArrayToFile(const std::vector<uint8>& Data, const char* Path, EFileWrite Flags)
{
    return WriteAtomically(Data.data(), Data.size(), Path, Flags);
}

bool FFileHelper::SaveStringToFile(std::string_view Text, const char* Path, EFileWrite Flags)
{
    return WriteAtomically(Text.data(), Text.size(), Path, Flags);
}
