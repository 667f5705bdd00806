// The stamp library: the user stamps folder and the rescan of the listed folders.

#include "Tools/Stamps/QKStampLibrary.h"

#include "QKStampText.h"

#include "HAL/PlatformProcess.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace QK::StampText;

namespace
{
/** The plain "*.json" files of Folder (no sub-folders), sorted by name ignoring ASCII case. */
std::vector<FString> ListDescriptions(const FString& Folder)
{
    std::vector<FString> Names;
    std::error_code Error;
    // The error code form doesn't throw, so a missing or unreadable folder simply lists nothing.
    fs::directory_iterator Entries(fs::path(Folder.c_str()), Error);
    if (Error)
        return Names;
    for (const fs::directory_entry& Entry : Entries)
    {
        const FString Name = Entry.path().filename().string();
        // The length test keeps the subtraction from wrapping and refuses a file named just
        // ".json".
        if (Name.size() > 5 && EqualsIgnoringAsciiCase(std::string_view(Name).substr(Name.size() - 5), ".json") &&
            Entry.is_regular_file(Error))
            Names.push_back(Name);
        // The limit applies before the sort, so in an overfull folder the directory's own order
        // decides which names are kept.
        if (Names.size() >= size_t(FQKStampLibrary::MaxStampsPerFolder))
            break;
    }
    std::stable_sort(Names.begin(), Names.end(), [](const FString& A, const FString& B) { return LessIgnoringAsciiCase(A, B); });
    return Names;
}

bool PassesFilter(const FQKStamp& Stamp, EQKStampTypeFilter Filter)
{
    switch (Filter)
    {
    case EQKStampTypeFilter::All: return true;
    case EQKStampTypeFilter::FullRGBAOnly: return Stamp.Type == EQKStampType::FullRGBA;
    case EQKStampTypeFilter::AlphaMaskOnly: return Stamp.Type == EQKStampType::AlphaMask;
    }
    return false;
}
} // namespace

// Stamps follow the order of Folders, then the name order, so an index is valid only until the
// next rescan. Descriptions that fail to load are skipped. The filter runs after loading because
// the type comes from the description.
void FQKStampLibrary::Rescan()
{
    Stamps.clear();
    for (const FString& Folder : Folders)
        for (const FString& Name : ListDescriptions(Folder))
        {
            std::shared_ptr<FQKStamp> Stamp = QK::MakeSharedStamp();
            if (Stamp->LoadFromJSON(Folder + "/" + Name) && PassesFilter(*Stamp, TypeFilter))
                Stamps.push_back(std::move(Stamp));
        }
}

// Shares ownership, so a stamp obtained here outlives a Rescan that clears the list. An index out
// of range gives null.
std::shared_ptr<FQKStamp> FQKStampLibrary::GetStamp(int32 Index) const
{
    return Index >= 0 && Index < Num() ? Stamps[size_t(Index)] : nullptr;
}

namespace QK
{
FString GetStampsFolderPath() { return FPlatformProcess::UserSettingsDir() + "Qelmark2/Stamps"; }

bool AddUserStampsFolder(std::vector<FString>& Folders)
{
    const FString Path = GetStampsFolderPath();
    const fs::path Folder(Path.c_str());
    std::error_code Error;
    if (!fs::is_directory(Folder, Error))
        fs::create_directories(Folder, Error);
    // Asked again after the attempt to create it, so this test, not the creation's error code,
    // decides whether the folder is usable.
    if (!fs::is_directory(Folder, Error))
        return false;
    // Prevents a second entry for the same folder, which would make Rescan list each of its stamps
    // twice.
    const bool bListed = std::any_of(Folders.begin(), Folders.end(),
                                     [&](const FString& Folder) { return EqualsIgnoringAsciiCase(Folder, Path); });
    if (!bListed)
        Folders.push_back(Path);
    return true;
}
} // namespace QK
