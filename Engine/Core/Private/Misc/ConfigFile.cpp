/*
 * Reads, edits and writes ini files, and caches them by path. A file is a list of sections, each
 * an ordered list of key and value entries in which a repeated key forms an array; names compare
 * without regard to case. The cache loads a file on first access, after which getters and setters
 * work on the copy in memory. Setters mark the file dirty, and Flush writes dirty files back to
 * disk. The cache's mutex guards these steps, while the file type does no locking of its own.
 */
#include "Misc/ConfigFile.h"

#include "Logging/Log.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <cstdlib>

DEFINE_LOG_CATEGORY_STATIC(LogConfig, Log, All);

namespace
{
FConfigCacheIni& ConfigCache()
{
    // Allocated with new and not deleted, so the cache can still be used while other static
    // objects are being destroyed at exit.
    static FConfigCacheIni* Cache = new FConfigCacheIni();
    return *Cache;
}

// Picks the values that Parse would otherwise change: outer blanks get trimmed, a leading quote
// could be taken for quoting, and a line break would split the entry. Backslashes alone need no
// quotes, because Unquote leaves unquoted text as it is.
bool NeedsQuotes(std::string_view Value)
{
    if (Value.empty())
    {
        return false;
    }
    if (Value.front() == ' ' || Value.front() == '\t' || Value.back() == ' ' || Value.back() == '\t' ||
        Value.front() == '"')
    {
        return true;
    }
    return Value.find_first_of("\r\n") != std::string_view::npos;
}

// Escapes exactly what Unquote reverses, so a value survives being saved and loaded. Line breaks
// become two characters, which keeps an entry on one line.
FString Quote(std::string_view Value)
{
    FString Out = "\"";
    for (const char C : Value)
    {
        switch (C)
        {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        default: Out.push_back(C); break;
        }
    }
    Out.push_back('"');
    return Out;
}

FString Unquote(std::string_view Value)
{
    // Text without a quote at both ends is returned unchanged, backslashes included.
    if (Value.size() < 2 || Value.front() != '"' || Value.back() != '"')
    {
        return FString(Value);
    }
    FString Out;
    for (size_t Index = 1; Index + 1 < Value.size(); ++Index)
    {
        char C = Value[Index];
        // The bound keeps an escape from swallowing the closing quote: in "a\" the backslash is
        // the last inner character and stays literal. Besides n and r, an escaped character stands
        // for itself, so \t gives t.
        if (C == '\\' && Index + 2 < Value.size())
        {
            const char Next = Value[++Index];
            C = Next == 'n' ? '\n' : (Next == 'r' ? '\r' : Next);
        }
        Out.push_back(C);
    }
    return Out;
}
}

FConfigCacheIni* GConfig = &ConfigCache();
const char* const GEngineIni = "Engine";
const char* const GGameIni = "Game";
const char* const GGameUserSettingsIni = "GameUserSettings";

// Replaces the current contents. Malformed lines are skipped without an error; false means the
// text exceeds MaxFileBytes, and the object is then left empty.
bool FConfigFile::Parse(std::string_view Text)
{
    Sections.clear();
    bDirty = false;
    if (static_cast<int64>(Text.size()) > MaxFileBytes)
    {
        return false;
    }
    FSection* Current = nullptr;
    size_t Start = 0;
    while (Start < Text.size())
    {
        size_t End = Text.find('\n', Start);
        if (End == std::string_view::npos)
        {
            End = Text.size();
        }
        const FString Line = FString(Text.substr(Start, End - Start)).TrimStartAndEnd();
        Start = End + 1;
        if (Line.empty() || Line[0] == ';' || Line[0] == '#')
        {
            continue;
        }
        if (Line.front() == '[' && Line.back() == ']')
        {
            // A section that appears twice continues the first one. Adding a section may move the
            // others in memory, but Current is reassigned by the same statement and so does not
            // dangle.
            Current = &FindOrAddSection(Line.substr(1, Line.size() - 2));
            continue;
        }
        const size_t Equals = Line.find('=');
        // Drops entries before the first section header, lines without '=' and lines with nothing
        // before it. A removal line therefore needs its '=' too.
        if (!Current || Equals == std::string::npos || Equals == 0)
        {
            continue;
        }
        FString Key = FString(Line.substr(0, Equals)).TrimEnd();
        const FString Value = Unquote(FString(Line.substr(Equals + 1)).TrimStart());
        const char Marker = Key[0];
        // Both markers append, as an unmarked key does, since repeated keys are kept rather than
        // overwritten.
        if (Marker == '+' || Marker == '.')
        {
            Key.erase(0, 1);
        }
        else if (Marker == '!' || Marker == '-')
        {
            Key.erase(0, 1);
            // '!' drops the key's entries whatever their value, '-' just those with the given
            // value. After +Path=a, +Path=b and -Path=a, b remains.
            std::erase_if(Current->Entries, [&](const FEntry& Entry) {
                return Entry.Key.Equals(Key, ESearchCase::IgnoreCase) && (Marker == '!' || Entry.Value == Value);
            });
            continue;
        }
        // A line such as "+=x" has no key left once its marker is removed.
        if (!Key.empty())
        {
            Current->Entries.push_back({std::move(Key), Value});
        }
    }
    return true;
}

// Writes one Key=Value line per entry without markers; arrays come back as repeated keys. Comments
// are not stored by Parse, so saving a loaded file loses them.
FString FConfigFile::Serialize() const
{
    FString Out;
    for (const FSection& Section : Sections)
    {
        // Sections can be left empty by RemoveKey or by a lookup that added them, and are not
        // written.
        if (Section.Entries.empty())
        {
            continue;
        }
        if (!Out.empty())
        {
            Out += "\n";
        }
        Out += "[" + Section.Name + "]\n";
        for (const FEntry& Entry : Section.Entries)
        {
            Out += Entry.Key + "=" + (NeedsQuotes(Entry.Value) ? Quote(Entry.Value) : Entry.Value) + "\n";
        }
    }
    return Out;
}

const FConfigFile::FSection* FConfigFile::FindSection(std::string_view Name) const
{
    for (const FSection& Section : Sections)
    {
        if (Section.Name.Equals(Name, ESearchCase::IgnoreCase))
        {
            return &Section;
        }
    }
    return nullptr;
}

FConfigFile::FSection& FConfigFile::FindOrAddSection(std::string_view Name)
{
    if (const FSection* Found = FindSection(Name))
    {
        // The cast is sound because this method is non-const, so the section found belongs to a
        // modifiable object.
        return const_cast<FSection&>(*Found);
    }
    Sections.push_back({FString(Name), {}});
    // The reference holds until another section is added, which may reallocate the vector.
    return Sections.back();
}

bool FConfigFile::GetString(std::string_view Section, std::string_view Key, FString& Out) const
{
    if (const FSection* Found = FindSection(Section))
    {
        for (const FEntry& Entry : Found->Entries)
        {
            if (Entry.Key.Equals(Key, ESearchCase::IgnoreCase))
            {
                // The first entry wins when a key is repeated. On a miss, Out keeps the caller's
                // default.
                Out = Entry.Value;
                return true;
            }
        }
    }
    return false;
}

std::vector<FString> FConfigFile::GetArray(std::string_view Section, std::string_view Key) const
{
    std::vector<FString> Values;
    if (const FSection* Found = FindSection(Section))
    {
        for (const FEntry& Entry : Found->Entries)
        {
            if (Entry.Key.Equals(Key, ESearchCase::IgnoreCase))
            {
                Values.push_back(Entry.Value);
            }
        }
    }
    return Values;
}

void FConfigFile::SetString(std::string_view Section, std::string_view Key, std::string_view Value)
{
    // Replaces the whole array under this key with a single entry.
    SetArray(Section, Key, {FString(Value)});
}

void FConfigFile::SetArray(std::string_view Section, std::string_view Key, const std::vector<FString>& Values)
{
    FSection& Target = FindOrAddSection(Section);
    // Keep the key where it was, so that rewriting a file does not reorder it.
    size_t Position = Target.Entries.size();
    FString Spelling(Key);
    for (size_t Index = 0; Index < Target.Entries.size(); ++Index)
    {
        // Position still at the end means no match so far, so the first match fixes both place and
        // spelling.
        if (Target.Entries[Index].Key.Equals(Key, ESearchCase::IgnoreCase) && Position == Target.Entries.size())
        {
            Position = Index;
            Spelling = Target.Entries[Index].Key;  // keep the file's spelling of the key
        }
    }
    std::erase_if(Target.Entries, [&](const FEntry& Entry) { return Entry.Key.Equals(Key, ESearchCase::IgnoreCase); });
    // Entries before the first match are not erased, so the index stays valid. With A, K, B, K and
    // new values 1 and 2 for K, the position is 1, erasing leaves A, B, and the result is A, K=1,
    // K=2, B.
    Position = std::min(Position, Target.Entries.size());
    std::vector<FEntry> Added;
    for (const FString& Value : Values)
    {
        Added.push_back({Spelling, Value});
    }
    Target.Entries.insert(Target.Entries.begin() + static_cast<std::ptrdiff_t>(Position), Added.begin(), Added.end());
    // Set even when the new values equal the old ones, so the next Flush rewrites the file.
    bDirty = true;
}

void FConfigFile::RemoveKey(std::string_view Section, std::string_view Key)
{
    // An empty list erases the entries and inserts nothing; the file becomes dirty even if the key
    // was absent.
    SetArray(Section, Key, {});
}

FString FConfigCacheIni::GetConfigFilename(std::string_view ConfigName)
{
    // A name with a slash is taken as a path; a bare one such as "Engine" becomes Engine.ini in
    // the generated config folder.
    if (ConfigName.find('/') != std::string_view::npos)
    {
        return FString(ConfigName);
    }
    return FPaths::GeneratedConfigDir() + FString(ConfigName) + ".ini";
}

// Callers must hold Mutex, both for this call and while they use the returned reference.
FConfigFile& FConfigCacheIni::FindFile(std::string_view ConfigName)
{
    const FString Path = GetConfigFilename(ConfigName);
    const auto Found = Files.find(Path);
    if (Found != Files.end())
    {
        return Found->second;
    }
    // The entry is created before loading and stays when there is no file, so later lookups do not
    // go back to disk and setters have somewhere to write.
    FConfigFile& File = Files[Path];
    FString Text;
    if (FFileHelper::LoadFileToString(Text, *Path, FConfigFile::MaxFileBytes))
    {
        File.Parse(Text);
    }
    else if (FPaths::FileExists(Path))
    {
        // A file that does not exist is normal and passes silently; one that exists but cannot be
        // loaded is worth a warning.
        UE_LOG(LogConfig, Warning, "Config file %s could not be read; using defaults", *Path);
    }
    return File;
}

bool FConfigCacheIni::GetString(const char* Section, const char* Key, FString& Out, std::string_view ConfigName)
{
    std::lock_guard Lock(Mutex);
    return FindFile(ConfigName).GetString(Section, Key, Out);
}

bool FConfigCacheIni::GetBool(const char* Section, const char* Key, bool& Out, std::string_view ConfigName)
{
    FString Text;
    // Mutex is taken inside GetString, so the typed getters must not lock it themselves.
    if (!GetString(Section, Key, Text, ConfigName))
    {
        return false;
    }
    const FString Trimmed = Text.TrimStartAndEnd();
    if (Trimmed.Equals("True", ESearchCase::IgnoreCase) || Trimmed == "1" || Trimmed.Equals("yes", ESearchCase::IgnoreCase))
    {
        Out = true;
        return true;
    }
    if (Trimmed.Equals("False", ESearchCase::IgnoreCase) || Trimmed == "0" || Trimmed.Equals("no", ESearchCase::IgnoreCase))
    {
        Out = false;
        return true;
    }
    // Unrecognised text counts as missing, and Out keeps its default.
    return false;
}

bool FConfigCacheIni::GetInt(const char* Section, const char* Key, int32& Out, std::string_view ConfigName)
{
    FString Text;
    if (!GetString(Section, Key, Text, ConfigName))
    {
        return false;
    }
    char* End = nullptr;
    const long long Value = std::strtoll(Text.c_str(), &End, 10);
    // Rejects text with no leading number and values outside int32. A number too large even for
    // long long is clamped by strtoll and fails the same range test. Trailing text is accepted:
    // "12px" gives 12.
    if (End == Text.c_str() || Value < INT32_MIN || Value > INT32_MAX)
    {
        return false;
    }
    Out = static_cast<int32>(Value);
    return true;
}

bool FConfigCacheIni::GetDouble(const char* Section, const char* Key, double& Out, std::string_view ConfigName)
{
    FString Text;
    if (!GetString(Section, Key, Text, ConfigName))
    {
        return false;
    }
    char* End = nullptr;
    const double Value = std::strtod(Text.c_str(), &End);
    // As in GetInt, a leading number is enough: "1.5x" gives 1.5.
    if (End == Text.c_str())
    {
        return false;
    }
    Out = Value;
    return true;
}

int32 FConfigCacheIni::GetArray(const char* Section, const char* Key, std::vector<FString>& Out,
                                std::string_view ConfigName)
{
    std::lock_guard Lock(Mutex);
    // Out is overwritten even when the key is missing, unlike in the single-value getters.
    Out = FindFile(ConfigName).GetArray(Section, Key);
    return static_cast<int32>(Out.size());
}

void FConfigCacheIni::SetString(const char* Section, const char* Key, std::string_view Value, std::string_view ConfigName)
{
    std::lock_guard Lock(Mutex);
    FindFile(ConfigName).SetString(Section, Key, Value);
}

void FConfigCacheIni::SetBool(const char* Section, const char* Key, bool Value, std::string_view ConfigName)
{
    // Writes words that GetBool accepts.
    SetString(Section, Key, Value ? "True" : "False", ConfigName);
}

void FConfigCacheIni::SetInt(const char* Section, const char* Key, int32 Value, std::string_view ConfigName)
{
    SetString(Section, Key, std::to_string(Value), ConfigName);
}

void FConfigCacheIni::SetDouble(const char* Section, const char* Key, double Value, std::string_view ConfigName)
{
    SetString(Section, Key, FString::SanitizeFloat(Value), ConfigName);
}

void FConfigCacheIni::SetArray(const char* Section, const char* Key, const std::vector<FString>& Values,
                               std::string_view ConfigName)
{
    std::lock_guard Lock(Mutex);
    FindFile(ConfigName).SetArray(Section, Key, Values);
}

void FConfigCacheIni::RemoveKey(const char* Section, const char* Key, std::string_view ConfigName)
{
    std::lock_guard Lock(Mutex);
    FindFile(ConfigName).RemoveKey(Section, Key);
}

bool FConfigCacheIni::Flush(bool bRemoveFromCache, std::string_view ConfigName)
{
    std::lock_guard Lock(Mutex);
    // An empty name selects every cached file; otherwise the name is resolved as in FindFile, so
    // that it matches the map key.
    const FString Only = ConfigName.empty() ? FString() : GetConfigFilename(ConfigName);
    bool bAllWritten = true;
    for (auto It = Files.begin(); It != Files.end();)
    {
        if (!Only.empty() && It->first != Only)
        {
            ++It;
            continue;
        }
        if (It->second.IsDirty())
        {
            if (FFileHelper::SaveStringToFile(It->second.Serialize(), *It->first))
            {
                // Cleared after a successful write alone, so a file that failed and stays cached
                // is tried again by the next Flush.
                It->second.ClearDirty();
            }
            else
            {
                UE_LOG(LogConfig, Warning, "Could not write config file %s", *It->first);
                bAllWritten = false;
            }
        }
        // erase returns the following iterator, which keeps the loop valid. A removed file is read
        // from disk again on its next use.
        It = bRemoveFromCache ? Files.erase(It) : std::next(It);
    }
    return bAllWritten;
}
