#pragma once

// The process-wide table behind text copies of grid objects: a copied text carries only a key, and
// the key names the exported object. The table holds references, not grid data, so a paste copies
// the source grid as it is at paste time. Entries expire 300 seconds after their export. Game thread.

#include "CoreMinimal.h"
#include "Misc/DateTime.h"
#include "Misc/RandomStream.h"
#include "UObject/SoftObjectPtr.h"

#include <functional>
#include <map>
#include <optional>

class UZVModelGrid;

struct FZVStoredGridCopy
{
    TSoftObjectPtr<UZVModelGrid> Grid;
    FDateTime ExportTime;  // local time
};

class FZVStoredGridCopies
{
public:
    static constexpr double ExpirySeconds = 300.0;

    static FZVStoredGridCopies& Get();

    /** Stores a reference to Grid under a fresh key (replacing an entry with that key), purges the
        expired entries and returns the key. */
    int32 RegisterStoredCopy(UZVModelGrid* Grid);
    /** The entry of Key, or nothing; expired entries still answer until the next purge. */
    std::optional<FZVStoredGridCopy> FindStoredCopy(int32 Key) const;
    /** Removes every entry exported more than 300 seconds before the clock's current time. */
    void PurgeExpiredStoredCopies();
    int32 Num() const { return int32(Copies.size()); }

    /** The local-time clock that stamps and expires entries; null restores FDateTime::Now. For tests. */
    void SetClock(std::function<FDateTime()> NewClock);

private:
    FDateTime CurrentTime() const { return Clock ? Clock() : FDateTime::Now(); }

    std::map<int32, FZVStoredGridCopy> Copies;
    std::function<FDateTime()> Clock;
    FRandomStream KeyStream;
    bool bKeyStreamSeeded = false;
};
