// Reading, writing and cutting of the hosted services' keys; see QKAPIKeysFile.h.

#include "Dialogs/QKAPIKeysFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace QK
{
namespace
{
// Folds only A to Z, independent of the locale, and leaves the bytes of multi-byte UTF-8
// characters as they are.
char LowerAscii(char C)
{
    return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C;
}

FString Trim(std::string_view Text)
{
    const auto IsBlank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f'; };
    size_t Begin = 0;
    size_t End = Text.size();
    // Text made only of blanks ends with Begin equal to End and gives an empty string; the second
    // loop cannot run past Begin.
    while (Begin < End && IsBlank(Text[Begin]))
        ++Begin;
    while (End > Begin && IsBlank(Text[End - 1]))
        --End;
    return FString(Text.substr(Begin, End - Begin));
}

// write may take only part of the text, so the loop goes on from the count reached. An interrupted
// call is repeated, and a count of zero is treated as failure so the loop cannot spin forever.
bool WriteAll(int Descriptor, const FString& Text)
{
    size_t Written = 0;
    while (Written < Text.size())
    {
        const ssize_t Count = ::write(Descriptor, Text.data() + Written, Text.size() - Written);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count <= 0)
            return false;
        Written += size_t(Count);
    }
    return true;
}
} // namespace

bool FCaseInsensitiveLess::operator()(const FString& A, const FString& B) const
{
    const size_t Common = std::min(A.size(), B.size());
    for (size_t Index = 0; Index < Common; ++Index)
    {
        const char Left = LowerAscii(A[Index]);
        const char Right = LowerAscii(B[Index]);
        if (Left != Right)
            return Left < Right;
    }
    // When one name is the beginning of the other, the shorter sorts first. Names differing only
    // in case are less in neither direction, which makes them the same key to an ordered
    // container.
    return A.size() < B.size();
}

// Reads one entry per line and skips what it cannot use instead of failing. " KEY = a=b " gives
// KEY with the value "a=b", since only the first equals sign splits. "KEY=" stays in the map with
// an empty value, and a repeated name takes the later value.
FAPIKeyMap ParseAPIKeysText(const FString& Text)
{
    FAPIKeyMap Keys;
    std::string_view Rest(Text);
    while (!Rest.empty())
    {
        const size_t LineEnd = Rest.find('\n');
        const std::string_view Line = Rest.substr(0, LineEnd);
        Rest = LineEnd == std::string_view::npos ? std::string_view() : Rest.substr(LineEnd + 1);
        const FString Trimmed = Trim(Line);
        // A # counts as a comment only at the start of a line, so "KEY=a#b" keeps the whole value
        // "a#b".
        if (Trimmed.empty() || Trimmed[0] == '#')
            continue;
        const size_t Equals = Trimmed.find('=');
        if (Equals == FString::npos)
            continue;
        FString Name = Trim(std::string_view(Trimmed).substr(0, Equals));
        if (Name.empty())
            continue;
        Keys.insert_or_assign(std::move(Name), Trim(std::string_view(Trimmed).substr(Equals + 1)));
    }
    return Keys;
}

FString BuildAPIKeysText(const std::vector<std::pair<FString, FString>>& Keys)
{
    FString Text = "# Qelmark API Keys\n"
                   "# Managed by the in-app 'API Keys' dialog. Hand-editing is fine: flat KEY=VALUE,\n"
                   "# one per line. Empty value (KEY=) is equivalent to unset. '#' starts a comment.\n"
                   "\n";
    for (const auto& [Name, Value] : Keys)
    {
        Text += Name;
        Text += '=';
        Text += Value;
        Text += '\n';
    }
    return Text;
}

FString TruncateUtf8(const FString& Text, size_t MaxBytes)
{
    if (Text.size() <= MaxBytes)
        return Text;
    // Text is longer than MaxBytes here, so Text[Cut] exists. For "aé" (bytes 61 C3 A9) and a
    // limit of 2, Cut starts on A9, steps back to C3 and leaves "a" instead of half a character.
    size_t Cut = MaxBytes;
    // Step back over continuation bytes (10xxxxxx) to the lead byte of the cut character.
    while (Cut > 0 && (static_cast<unsigned char>(Text[Cut]) & 0xC0) == 0x80)
        --Cut;
    return Text.substr(0, Cut);
}

// MaxBytes must not be negative, as the unsigned casts would turn it into a huge limit. A missing,
// unreadable or oversized file gives nullopt, while an empty file gives an empty string.
std::optional<FString> ReadSmallTextFile(const FString& Path, int64 MaxBytes)
{
    std::error_code Error;
    const auto Size = std::filesystem::file_size(std::filesystem::path(Path.c_str()), Error);
    if (Error || Size > uint64(MaxBytes))
        return std::nullopt;
    std::ifstream File(Path.c_str(), std::ios::binary);
    if (!File)
        return std::nullopt;
    std::ostringstream Buffer;
    Buffer << File.rdbuf();
    if (File.bad())
        return std::nullopt;
    FString Text = Buffer.str();
    // Checked again because the file may have grown since its size was asked.
    if (Text.size() > size_t(MaxBytes))
        return std::nullopt;
    return Text;
}

// Writes a temporary file beside the target and renames it over the old one, so a reader sees
// either the old contents or the new. Both must share a folder, because rename cannot cross file
// systems. On failure the previous file stays in place.
bool WritePrivateFileAtomically(const FString& Path, const FString& Text)
{
    const std::filesystem::path Target(Path.c_str());
    const std::filesystem::path Folder = Target.parent_path();
    std::error_code Error;
    if (!Folder.empty())
    {
        std::filesystem::create_directories(Folder, Error);
        // Applies to an existing folder too, so Path should lie in a folder of the application's
        // own.
        if (Error || ::chmod(Folder.c_str(), 0700) != 0)
            return false;
    }
    // mkstemp replaces the six X characters in place, so the string must be modifiable and end
    // with them.
    std::string Temporary = (Folder / ("." + Target.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file with mode 0600 and O_EXCL: nobody else can have it open.
    const int Descriptor = ::mkstemp(Temporary.data());
    if (Descriptor < 0)
        return false;
    // fsync comes before the rename so that, after a crash, the final name does not point at data
    // that never reached the disk.
    const bool bWritten = ::fchmod(Descriptor, 0600) == 0 && WriteAll(Descriptor, Text) && ::fsync(Descriptor) == 0;
    // Closed even when writing failed, so the descriptor is not leaked; a failing close counts as
    // a failed write.
    const bool bClosed = ::close(Descriptor) == 0;
    if (!bWritten || !bClosed || ::rename(Temporary.c_str(), Target.c_str()) != 0)
    {
        ::unlink(Temporary.c_str());
        return false;
    }
    return true;
}
} // namespace QK
