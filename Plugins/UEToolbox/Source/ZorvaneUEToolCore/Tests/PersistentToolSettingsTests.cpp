/*
 * Drives the static getters and setters of the settings class against an ini file in a throwaway
 * directory. Those calls work on the class default object, which outlives a test, so the fixture
 * resets its fields each time. A restart is imitated by flushing GConfig with true and creating a
 * new settings object, which reads the file again. GetDefault therefore shows the live values, the
 * existence of ConfigFile() shows whether anything was saved, and NewObject shows what came back
 * from disk.
 */
#include "HAL/PlatformProcess.h"
#include "Misc/ConfigFile.h"
#include "Misc/Paths.h"
#include "UObject/ObjectGlobals.h"
#include "ZVPersistentUEToolSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;
using Settings = UZVPersistentUEToolSettings;

// Every test gets an empty config home and default settings in the class default object.
class PersistentToolSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cache is emptied before the config home changes, so values read under the previous
        // home cannot leak into this test.
        GConfig->Flush(true);
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char Template[] = "/tmp/toolcore-settings-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        Home = Template;
        setenv("XDG_CONFIG_HOME", Home.c_str(), 1);
        // The fields are assigned directly because the folder setters refuse a folder that does
        // not exist, as "C:\\" does not here.
        Settings* Defaults = GetMutableDefault<Settings>();
        Defaults->LastMeshImportFolder = "C:\\";
        Defaults->LastMeshExportFolder = "C:\\";
        Defaults->RecentImportedMeshFiles.clear();
    }
    void TearDown() override
    {
        // Flush before deleting: a write still pending afterwards could bring back files under the
        // removed folder.
        GConfig->Flush(true);
        fs::remove_all(Home);
    }

    // Must match the place the settings are saved to. With a wrong path the tests that expect no
    // file would pass without checking anything; SettingsSurviveARestart guards against that by
    // requiring the file.
    fs::path ConfigFile() const { return Home / "Qelmark2" / "ZorvaneToolCore.ini"; }
    fs::path MakeFolder(const char* Name) const
    {
        const fs::path Folder = Home / Name;
        fs::create_directories(Folder);
        return Folder;
    }
    fs::path MakeFile(const char* Name) const
    {
        const fs::path File = Home / Name;
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the path is returned.
        std::ofstream(File) << "x";
        return File;
    }
    // Writes the config file as outside input and reads it into a fresh settings object.
    Settings* LoadFromText(const std::string& Text) const
    {
        // A cached copy of the file would hide the text written below, so it is dropped first.
        GConfig->Flush(true);
        fs::create_directories(ConfigFile().parent_path());
        // The string is written by its length, so embedded zero bytes reach the file too.
        std::ofstream(ConfigFile(), std::ios::binary) << Text;
        return NewObject<Settings>();
    }
    // Built from the class path, so the header follows the class if it is renamed or moved.
    std::string Section() const { return "[" + Settings::StaticClass()->GetPathName() + "]\n"; }

    fs::path Home;
};

TEST_F(PersistentToolSettings, FoldersStartInTheHomeFolderThenTheApplicationRoot)
{
    const char* SavedHome = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. SavedHome is
    // afterwards only tested for null.
    const std::string KeptHome = SavedHome ? SavedHome : "";
    const fs::path UserHome = MakeFolder("user home");

    // A fresh installation (its stored default folder cannot exist here) starts in the home folder.
    setenv("HOME", UserHome.c_str(), 1);
    EXPECT_EQ(Settings::GetLastMeshImportFolder(), UserHome.string());
    EXPECT_EQ(Settings::GetLastMeshExportFolder(), UserHome.string());

    // A stored folder wins while it exists; once deleted, home again.
    const fs::path Folder = MakeFolder("gone");
    Settings::SetLastMeshImportFolder(Folder.string());
    EXPECT_EQ(Settings::GetLastMeshImportFolder(), Folder.string());
    // The stored value is untouched here; the getter has to check at each call that the folder
    // still exists.
    fs::remove(Folder);
    EXPECT_EQ(Settings::GetLastMeshImportFolder(), UserHome.string());

    // Without a usable home folder: the application's root, above the executable's folder.
    for (const char* Home : {"", "relative/home", "/no/such/home"})
    {
        // Home is the loop's string here and hides the fixture's path of the same name.
        setenv("HOME", Home, 1);
        const FString Root = Settings::GetLastMeshExportFolder();
        EXPECT_TRUE(FPaths::DirectoryExists(Root)) << Home;
        EXPECT_FALSE(FPaths::IsRelative(Root)) << Home;
        const FString ExecutableFolder = FPlatformProcess::BaseDir();
        EXPECT_TRUE(ExecutableFolder.StartsWith(Root)) << Home;
        // StartsWith alone would accept the executable's own folder; together the two checks
        // demand a true ancestor.
        EXPECT_NE(ExecutableFolder, Root) << Home;
    }
    // An unset HOME is restored as unset, which is not the same as an empty one.
    if (SavedHome)
    {
        setenv("HOME", KeptHome.c_str(), 1);
    }
    else
    {
        unsetenv("HOME");
    }
}

TEST_F(PersistentToolSettings, SettingsSurviveARestart)
{
    const fs::path Import = MakeFolder("in");
    const fs::path Export = MakeFolder("out dir");
    Settings::AddRecentImportedMeshFile("/meshes/b.obj");
    Settings::AddRecentImportedMeshFile("/meshes/a \"quoted\".glb");
    Settings::SetLastMeshImportFolder(Import.string());
    // The folder setter saves at once, without a flush, and the recent files added before it go
    // out with that save.
    ASSERT_TRUE(fs::exists(ConfigFile()));
    GConfig->Flush(true);
    // Only the import folder has been set so far, so the export folder must still read back as its
    // default.
    EXPECT_EQ(NewObject<Settings>()->LastMeshExportFolder, "C:\\");

    Settings::SetLastMeshExportFolder(Export.string());
    GConfig->Flush(true);
    const Settings* Reloaded = NewObject<Settings>();
    EXPECT_EQ(Reloaded->LastMeshImportFolder, Import.string());
    EXPECT_EQ(Reloaded->LastMeshExportFolder, Export.string());
    // Order and embedded quotes both have to survive the round trip; the file added last comes
    // first.
    EXPECT_EQ(Reloaded->RecentImportedMeshFiles, (std::vector<FString>{"/meshes/a \"quoted\".glb", "/meshes/b.obj"}));
}

TEST_F(PersistentToolSettings, MissingFolderIsRefusedAndNothingIsSaved)
{
    Settings::SetLastMeshImportFolder((Home / "missing").string());
    // A path that exists but names a regular file is refused just like a missing one.
    Settings::SetLastMeshExportFolder(MakeFile("file.txt").string());
    EXPECT_EQ(GetDefault<Settings>()->LastMeshImportFolder, "C:\\");
    EXPECT_EQ(GetDefault<Settings>()->LastMeshExportFolder, "C:\\");
    // Passing false writes pending changes without emptying the cache, so a save that was merely
    // deferred would show up as a file.
    GConfig->Flush(false);
    EXPECT_FALSE(fs::exists(ConfigFile()));
}

TEST_F(PersistentToolSettings, BadConfigInputGivesDefaults)
{
    // Among the rows are keys without an equals sign, an unclosed bracket and a known key under a
    // foreign section. The binary row gives its length, 9, because the literal would otherwise end
    // at its first zero byte; it also puts the section header in the middle of a line.
    const std::string Cases[] = {
        "",
        Section(),
        Section() + "LastMeshImportFolder\n=\n\x01\x02\xff garbage\n[\n",
        std::string("\0\0\0binary", 9) + Section() + "RecentImportedMeshFiles\n",
        "[SomethingElse]\nLastMeshImportFolder=/elsewhere\n",
    };
    for (const std::string& Text : Cases)
    {
        SCOPED_TRACE(Text);
        const Settings* Loaded = LoadFromText(Text);
        EXPECT_EQ(Loaded->LastMeshImportFolder, "C:\\");
        EXPECT_EQ(Loaded->LastMeshExportFolder, "C:\\");
        EXPECT_TRUE(Loaded->RecentImportedMeshFiles.empty());
    }
}

TEST_F(PersistentToolSettings, OverlongRecentListIsCutOnLoad)
{
    std::string Text = Section();
    // Each repeated key adds one array element in file order. Entry 0 counts as the newest, so the
    // cut to 20 drops 20 to 29 from the tail.
    for (int Index = 0; Index < 30; ++Index)
    {
        Text += "RecentImportedMeshFiles=/m/" + std::to_string(Index) + ".obj\n";
    }
    const Settings* Loaded = LoadFromText(Text);
    ASSERT_EQ(Loaded->RecentImportedMeshFiles.size(), 20u);
    EXPECT_EQ(Loaded->RecentImportedMeshFiles.front(), "/m/0.obj");
    EXPECT_EQ(Loaded->RecentImportedMeshFiles.back(), "/m/19.obj");
}

TEST_F(PersistentToolSettings, RecentFilesKeepNewestFirstWithoutCaseDuplicates)
{
    struct FCase
    {
        const char* Name;
        std::vector<FString> Added;
        std::vector<FString> Expected;
    };
    // Third row: the first two additions give /b, /Mesh.obj; /mesh.OBJ matches the second entry,
    // which is removed, and the new spelling goes in front. Fourth row: the match is already
    // first, so the list stays as it is, old spelling included. The last row holds the UTF-8 bytes
    // of an upper and lower case umlaut, which count as different files.
    const FCase Cases[] = {
        {"newest first", {"/a", "/b", "/c"}, {"/c", "/b", "/a"}},
        {"re-adding moves to front", {"/a", "/b", "/c", "/a"}, {"/a", "/c", "/b"}},
        {"case variant further down takes its place", {"/Mesh.obj", "/b", "/mesh.OBJ"}, {"/mesh.OBJ", "/b"}},
        {"case variant of the first keeps the old spelling", {"/b", "/Mesh.obj", "/MESH.obj"}, {"/Mesh.obj", "/b"}},
        {"only ASCII letters fold", {"/\xc3\x84.obj", "/\xc3\xa4.obj"}, {"/\xc3\xa4.obj", "/\xc3\x84.obj"}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // All rows add to the same default object, so the list is emptied between them.
        GetMutableDefault<Settings>()->RecentImportedMeshFiles.clear();
        for (const FString& Path : Case.Added)
        {
            Settings::AddRecentImportedMeshFile(Path);
        }
        EXPECT_EQ(GetDefault<Settings>()->RecentImportedMeshFiles, Case.Expected);
    }
}

TEST_F(PersistentToolSettings, RecentFilesHoldAtMostTwenty)
{
    for (int Index = 1; Index <= 21; ++Index)
    {
        Settings::AddRecentImportedMeshFile("/m/" + std::to_string(Index));
    }
    const std::vector<FString>& Files = GetDefault<Settings>()->RecentImportedMeshFiles;
    ASSERT_EQ(Files.size(), 20u);
    EXPECT_EQ(Files.front(), "/m/21");
    // The 21st addition pushes out the oldest entry, /m/1.
    EXPECT_EQ(Files.back(), "/m/2");
    // Adding does not save by itself.
    GConfig->Flush(false);
    EXPECT_FALSE(fs::exists(ConfigFile()));
}

TEST_F(PersistentToolSettings, RecentFilesThatVanishedAreLeftOutButKept)
{
    const fs::path Kept = MakeFile("kept.obj");
    const fs::path Gone = MakeFile("gone.stl");
    // A directory with a mesh extension: the getter must check for a regular file, not just for an
    // existing path.
    const fs::path Folder = MakeFolder("folder.glb");
    Settings::AddRecentImportedMeshFile(Kept.string());
    Settings::AddRecentImportedMeshFile(Gone.string());
    Settings::AddRecentImportedMeshFile(Folder.string());
    fs::remove(Gone);

    EXPECT_EQ(Settings::GetRecentImportedMeshFiles(), (std::vector<FString>{Kept.string()}));
    // The getter filters its result only; the stored list still has all three entries.
    EXPECT_EQ(GetDefault<Settings>()->RecentImportedMeshFiles.size(), 3u);
}
}
