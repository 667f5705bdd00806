/*
 * Checks how config values travel between UTestSettings objects, the GConfig cache and the ini
 * file, and how FFileHelper writes files. The fixture points XDG_CONFIG_HOME at a fresh folder
 * before a test and drops the cache afterwards. Tests that load settings from a file write it
 * first and only then create the object, because loading happens on creation. The list test works
 * on text in memory, and the file helper test uses its own temporary folder.
 */
#include "TestObjects.h"

#include "Misc/ConfigFile.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Each test gets its own config folder, so the process-wide cache never mixes their files.
class ConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the name must be a writable array and not a
        // literal.
        char Template[] = "/tmp/qelmark-config-XXXXXX";
        Root = mkdtemp(Template);
        setenv("XDG_CONFIG_HOME", Root.c_str(), 1);
    }
    void TearDown() override
    {
        // Forgets the cached values before the folder goes, so the next test starts from its own
        // file.
        GConfig->Flush(true);
        std::filesystem::remove_all(Root);
    }
    FString ConfigPath() const { return FConfigCacheIni::GetConfigFilename("TestSettings"); }

    std::string Root;
};

TEST_F(ConfigTest, SaveConfigThenLoadConfigRestoresEveryConfigProperty)
{
    UTestSettings* Saved = NewObject<UTestSettings>();
    Saved->bShowGrid = false;
    Saved->FieldOfView = 90;
    Saved->Opacity = 0.125;
    Saved->LastFolder = "  /home/user/scenes with \"quotes\"  ";
    Saved->Mode = ETestMode::Third;
    // An '=' inside a value must not split it again, and the empty entry must survive as a third
    // element.
    Saved->RecentFiles = {"/a.qmk", "/b=c.qmk", ""};
    Saved->NotSaved = 77;
    Saved->SaveConfig();
    GConfig->Flush(true);  // forget the cache: the next object reads the file

    FString Text;
    ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *ConfigPath()));
    EXPECT_TRUE(Text.StartsWith("[/Script/EngineCoreTests.TestSettings]\n", ESearchCase::CaseSensitive));
    EXPECT_TRUE(Text.Contains("Mode=Third\n", ESearchCase::CaseSensitive));
    EXPECT_FALSE(Text.Contains("NotSaved"));

    UTestSettings* Loaded = NewObject<UTestSettings>();  // config classes load when made
    EXPECT_FALSE(Loaded->bShowGrid);
    EXPECT_EQ(Loaded->FieldOfView, 90);
    EXPECT_DOUBLE_EQ(Loaded->Opacity, 0.125);
    EXPECT_EQ(Loaded->LastFolder, Saved->LastFolder);
    EXPECT_EQ(Loaded->Mode, ETestMode::Third);
    EXPECT_EQ(Loaded->RecentFiles, Saved->RecentFiles);
    EXPECT_EQ(Loaded->NotSaved, 1);
}

TEST_F(ConfigTest, HostileValuesAreIgnoredAndLeaveDefaults)
{
    // The bad values fail in different ways: letters after a number, a number beyond the range of
    // double, a word that is no bool, an unknown enumerator. The good lines among them must still
    // load, even the one after the line with no key.
    ASSERT_TRUE(FFileHelper::SaveStringToFile("garbage line without section\n"
                                              "[/Script/EngineCoreTests.TestSettings]\n"
                                              "FieldOfView=12abc\n"
                                              "Opacity=1e999\n"
                                              "bShowGrid=maybe\n"
                                              "Mode=Seventeen\n"
                                              "RecentFiles=/ok.qmk\n"
                                              "=no key\n"
                                              "LastFolder=/kept\n",
                                              *ConfigPath()));
    UTestSettings* Loaded = NewObject<UTestSettings>();
    EXPECT_EQ(Loaded->FieldOfView, 45);
    EXPECT_DOUBLE_EQ(Loaded->Opacity, 0.5);
    EXPECT_TRUE(Loaded->bShowGrid);
    EXPECT_EQ(Loaded->Mode, ETestMode::First);
    EXPECT_EQ(Loaded->RecentFiles, std::vector<FString>{"/ok.qmk"});
    EXPECT_EQ(Loaded->LastFolder, "/kept");
}

TEST_F(ConfigTest, OversizedFileIsNotRead)
{
    FString Huge = "[/Script/EngineCoreTests.TestSettings]\nFieldOfView=10\n";
    Huge.append(static_cast<size_t>(FConfigFile::MaxFileBytes), ';');
    ASSERT_TRUE(FFileHelper::SaveStringToFile(Huge, *ConfigPath()));
    // The file does hold a valid FieldOfView=10, so the default 45 shows that nothing was taken
    // from it, not even the part below the limit.
    EXPECT_EQ(NewObject<UTestSettings>()->FieldOfView, 45);
}

TEST_F(ConfigTest, ListEditsKeepOtherKeysAndSectionsInPlace)
{
    FConfigFile File;
    ASSERT_TRUE(File.Parse("[A]\nFirst=1\nList=x\nList=y\nLast=2\n[B]\nOther=3\n"));
    // Lower case names still find [A] and List. Three values take the place of two, between First
    // and Last.
    File.SetArray("a", "list", {"p", "q", "r"});
    EXPECT_EQ(File.Serialize(), "[A]\nFirst=1\nList=p\nList=q\nList=r\nLast=2\n\n[B]\nOther=3\n");
    // Parsing again starts from empty, so p, q and r are gone; + adds x and y, - takes x out, and
    // y remains.
    ASSERT_TRUE(File.Parse("[A]\n+List=x\n+List=y\n-List=x\n!Other=\n"));
    EXPECT_EQ(File.GetArray("A", "List"), std::vector<FString>{"y"});
}

TEST(FileHelper, AtomicWritesReplaceWholeFilesAndSecretsArePrivate)
{
    char Template[] = "/tmp/qelmark-files-XXXXXX";
    const std::string Root = mkdtemp(Template);
    const FString Folder = FString(Root) / "Qelmark2";
    const FString Path = Folder / "apikeys.ini";

    ASSERT_TRUE(FFileHelper::SaveStringToFile("FALAI=first\n", *Path, EFileWrite::Secret));
    ASSERT_TRUE(FFileHelper::SaveStringToFile("FALAI=second\n", *Path, EFileWrite::Secret));
    FString Text;
    ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *Path));
    EXPECT_EQ(Text, "FALAI=second\n");

    struct stat FileInfo{};
    struct stat FolderInfo{};
    ASSERT_EQ(stat(*Path, &FileInfo), 0);
    ASSERT_EQ(stat(*Folder, &FolderInfo), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: owner only, for
    // the file and its new folder.
    EXPECT_EQ(FileInfo.st_mode & 0777, 0600u);
    EXPECT_EQ(FolderInfo.st_mode & 0777, 0700u);
    std::vector<FString> Leftovers;
    for (const auto& Entry : std::filesystem::directory_iterator(*Folder))
    {
        Leftovers.push_back(Entry.path().filename().string());
    }
    EXPECT_EQ(Leftovers, std::vector<FString>{"apikeys.ini"});  // no temporary files left behind

    std::vector<uint8> Bytes;
    // The file holds 13 bytes, over the limit of 4, so the load fails and hands back nothing
    // rather than the first 4.
    EXPECT_FALSE(FFileHelper::LoadFileToArray(Bytes, *Path, /*MaxBytes*/ 4));
    EXPECT_TRUE(Bytes.empty());
    std::filesystem::remove_all(Root);
}
}
