/*
 * Turns text into pairs of indices into a process-wide, append-only table, so names can be matched
 * without regard to case while keeping the spelling they were made with. The FName constructor
 * interns its text through FNameTable::Find, and the text getters go back through Text with the
 * display index. Index 0 is reserved for "None".
 */
#include "UObject/Name.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace
{
// Every distinct spelling gets one entry; all spellings that differ only in case share the
// comparison index of the first one seen.
class FNameTable
{
public:
    FNameTable()
    {
        Entries.emplace_back("None");
        ExactToIndex.emplace("None", 0);
        LowerToIndex.emplace("none", 0);
    }

    static FNameTable& Get()
    {
        static FNameTable Table;
        return Table;
    }

    void Find(std::string_view Text, uint32& OutComparison, uint32& OutDisplay)
    {
        {
            std::shared_lock Lock(Mutex);
            if (LookUp(Text, OutComparison, OutDisplay))
            {
                return;
            }
        }
        std::unique_lock Lock(Mutex);
        // Another thread may have added the same text between the two locks, so look again before
        // adding a second entry.
        if (LookUp(Text, OutComparison, OutDisplay))
        {
            return;
        }
        const std::string Key(Text);
        const std::string Lower = StringUtil::ToLowerAscii(Text);
        const uint32 NewIndex = static_cast<uint32>(Entries.size());
        Entries.emplace_back(Key);
        ExactToIndex.emplace(Key, NewIndex);
        // emplace leaves an existing key alone, so the first spelling keeps the comparison index:
        // after "None", "Door" gets 1 and 1, then "door" gets display 2 and comparison 1.
        auto [LowerIt, bInserted] = LowerToIndex.emplace(Lower, NewIndex);
        OutComparison = LowerIt->second;
        OutDisplay = NewIndex;
        (void)bInserted;
    }

    const FString& Text(uint32 Index)
    {
        std::shared_lock Lock(Mutex);
        // The reference outlives the lock because entries are never changed or removed.
        return Entries[Index];
    }

private:
    bool LookUp(std::string_view Text, uint32& OutComparison, uint32& OutDisplay) const
    {
        const auto Exact = ExactToIndex.find(std::string(Text));
        if (Exact == ExactToIndex.end())
        {
            return false;
        }
        OutDisplay = Exact->second;
        OutComparison = LowerToIndex.at(StringUtil::ToLowerAscii(Text));
        return true;
    }

    std::shared_mutex Mutex;
    std::deque<FString> Entries;  // a deque keeps references stable as it grows
    std::unordered_map<std::string, uint32> ExactToIndex;
    std::unordered_map<std::string, uint32> LowerToIndex;
};
}

FName::FName(std::string_view Text)
{
    if (Text.empty())
    {
        return;
    }
    FNameTable::Get().Find(Text, ComparisonIndex, DisplayIndex);
    // "NONE" shares comparison index 0 but has its own display entry; resetting the index makes
    // every spelling print as "None".
    if (ComparisonIndex == 0)
    {
        DisplayIndex = 0;
    }
}

FString FName::ToString() const
{
    return GetPlainNameString();
}

const FString& FName::GetPlainNameString() const
{
    return FNameTable::Get().Text(DisplayIndex);
}

bool FName::operator==(std::string_view Other) const
{
    if (Other.empty())
    {
        return IsNone();
    }
    return StringUtil::EqualsIgnoreCase(GetPlainNameString(), Other);
}

bool FName::LexicalLess(const FName& Other) const
{
    return StringUtil::CompareIgnoreCase(GetPlainNameString(), Other.GetPlainNameString()) < 0;
}
