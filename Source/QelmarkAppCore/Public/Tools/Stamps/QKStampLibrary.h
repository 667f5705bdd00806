#pragma once

// FQKStampLibrary: the stamps of a list of folders, loaded in a stable order (folders in the order
// they were added, the descriptions of each folder sorted by name without regard to ASCII case).
// Owners refer to a stamp by its index in Stamps; a rescan replaces the whole list, so an owner
// checks its index against the new count. Game thread only.

#include "Tools/Stamps/QKStamp.h"

#include <memory>
#include <vector>

enum class EQKStampTypeFilter : uint8
{
    All = 0,
    FullRGBAOnly = 1,
    AlphaMaskOnly = 2,
};

class FQKStampLibrary
{
public:
    /** Most descriptions read from one folder per rescan; the rest of a larger folder is ignored. */
    static constexpr int32 MaxStampsPerFolder = 4096;

    /** Rebuilds Stamps from Folders: every "*.json" plain file (extension case ignored) is loaded;
        those that fail or that the filter rejects are left out. */
    void Rescan();
    /** The stamp at Index, or null when Index is out of range. */
    std::shared_ptr<FQKStamp> GetStamp(int32 Index) const;
    int32 Num() const { return int32(Stamps.size()); }

    std::vector<FString> Folders;
    std::vector<std::shared_ptr<FQKStamp>> Stamps;
    EQKStampTypeFilter TypeFilter = EQKStampTypeFilter::All;
};

namespace QK
{
/** The per-user stamps folder ("Qelmark2/Stamps" in the user settings folder); creates nothing. */
FString GetStampsFolderPath();
/** Creates the user stamps folder when missing and lists it once in Folders (compared ignoring
    case); false, Folders unchanged, when the folder cannot be created. */
bool AddUserStampsFolder(std::vector<FString>& Folders);
} // namespace QK
