/*
 * Keeps a table of grid copies under integer keys, so that a grid can be registered once and
 * looked up later by key. Registering draws a key from a random stream, stamps the entry with the
 * current time and then purges entries that are too old. Lookup does not test age, so an expired
 * entry is still found until a purge runs.
 */
#include "GridActor/ZVModelGridStoredCopies.h"

#include "GridActor/ZVModelGrid.h"

#include <algorithm>
#include <cstdlib>

FZVStoredGridCopies& FZVStoredGridCopies::Get()
{
    static FZVStoredGridCopies Table;
    return Table;
}

int32 FZVStoredGridCopies::RegisterStoredCopy(UZVModelGrid* Grid)
{
    if (!bKeyStreamSeeded)
    {
        KeyStream.Initialize(static_cast<int32>(FDateTime::UtcNow().ToUnixTimestamp()));
        bKeyStreamSeeded = true;
    }
    KeyStream.GetUnsignedInt();
    // The absolute value of INT32_MIN does not exist; its neighbour serves as well as a key.
    const int64 State = KeyStream.GetCurrentSeed();
    const int32 Key = static_cast<int32>(std::min<int64>(std::llabs(State), INT32_MAX));
    // A key drawn twice replaces the earlier entry.
    Copies[Key] = FZVStoredGridCopy{TSoftObjectPtr<UZVModelGrid>(Grid), CurrentTime()};
    PurgeExpiredStoredCopies();
    return Key;
}

std::optional<FZVStoredGridCopy> FZVStoredGridCopies::FindStoredCopy(int32 Key) const
{
    const auto Found = Copies.find(Key);
    if (Found == Copies.end())
    {
        return std::nullopt;
    }
    return Found->second;
}

void FZVStoredGridCopies::PurgeExpiredStoredCopies()
{
    const FDateTime Now = CurrentTime();
    for (auto It = Copies.begin(); It != Copies.end();)
    {
        const bool bExpired = (Now - It->second.ExportTime).GetTotalSeconds() > ExpirySeconds;
        // erase returns the following iterator, so the loop header must not advance.
        It = bExpired ? Copies.erase(It) : std::next(It);
    }
}

void FZVStoredGridCopies::SetClock(std::function<FDateTime()> NewClock)
{
    Clock = std::move(NewClock);
}
