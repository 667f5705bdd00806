#pragma once

// INI config files: sections of Key=Value lines, one file per config name in the per-user
// config folder (FPaths::GeneratedConfigDir). A key may repeat to hold a list. Values that need
// it are written in double quotes with backslash escapes. Files are read with limits and written
// atomically.

#include "Containers/String.h"

#include <map>
#include <mutex>
#include <vector>

/** One parsed file. Section and key names compare without regard to ASCII case. */
class FConfigFile
{
public:
    struct FEntry
    {
        FString Key;
        FString Value;
    };
    struct FSection
    {
        FString Name;
        std::vector<FEntry> Entries;
    };

    /** Largest file accepted by Parse / Load. */
    static constexpr int64 MaxFileBytes = 16 << 20;

    /** Replaces the contents with the parsed text; false (contents emptied) when the text is too large.
        Lines that are neither a section, a key nor a comment are skipped. */
    bool Parse(std::string_view Text);
    FString Serialize() const;

    /** The first value of the key. */
    bool GetString(std::string_view Section, std::string_view Key, FString& Out) const;
    /** Every value of the key, in file order. */
    std::vector<FString> GetArray(std::string_view Section, std::string_view Key) const;
    /** Replaces all values of the key by one. */
    void SetString(std::string_view Section, std::string_view Key, std::string_view Value);
    /** Replaces all values of the key by these (none removes the key). */
    void SetArray(std::string_view Section, std::string_view Key, const std::vector<FString>& Values);
    void RemoveKey(std::string_view Section, std::string_view Key);
    bool HasSection(std::string_view Section) const { return FindSection(Section) != nullptr; }
    const std::vector<FSection>& GetSections() const { return Sections; }

    bool IsDirty() const { return bDirty; }
    void ClearDirty() { bDirty = false; }

private:
    const FSection* FindSection(std::string_view Name) const;
    FSection& FindOrAddSection(std::string_view Name);

    std::vector<FSection> Sections;
    bool bDirty = false;
};

/** The config files of the process, each loaded on first use. Thread-safe. */
class FConfigCacheIni
{
public:
    /** The path of a config name: a name with a '/' is a path already, others become
        GeneratedConfigDir()/Name.ini. */
    static FString GetConfigFilename(std::string_view ConfigName);

    bool GetString(const char* Section, const char* Key, FString& Out, std::string_view ConfigName);
    bool GetBool(const char* Section, const char* Key, bool& Out, std::string_view ConfigName);
    bool GetInt(const char* Section, const char* Key, int32& Out, std::string_view ConfigName);
    bool GetDouble(const char* Section, const char* Key, double& Out, std::string_view ConfigName);
    /** Number of values found. */
    int32 GetArray(const char* Section, const char* Key, std::vector<FString>& Out, std::string_view ConfigName);
    void SetString(const char* Section, const char* Key, std::string_view Value, std::string_view ConfigName);
    void SetBool(const char* Section, const char* Key, bool Value, std::string_view ConfigName);
    void SetInt(const char* Section, const char* Key, int32 Value, std::string_view ConfigName);
    void SetDouble(const char* Section, const char* Key, double Value, std::string_view ConfigName);
    void SetArray(const char* Section, const char* Key, const std::vector<FString>& Values, std::string_view ConfigName);
    void RemoveKey(const char* Section, const char* Key, std::string_view ConfigName);
    /** Runs Edit on the cached file (loading it first); the file is marked changed. */
    template <typename EditType>
    void EditFile(std::string_view ConfigName, EditType&& Edit)
    {
        std::lock_guard Lock(Mutex);
        Edit(FindFile(ConfigName));
    }
    /** Writes the file when it changed (all changed files when ConfigName is empty); with bRemoveFromCache
        it is read again on next use. False when a write failed. */
    bool Flush(bool bRemoveFromCache, std::string_view ConfigName = {});

private:
    FConfigFile& FindFile(std::string_view ConfigName);

    std::recursive_mutex Mutex;
    std::map<FString, FConfigFile> Files;  // by resolved path
};

/** The process's config cache. */
extern FConfigCacheIni* GConfig;
/** Config names of the engine's own files. */
extern const char* const GEngineIni;
extern const char* const GGameIni;
extern const char* const GGameUserSettingsIni;
