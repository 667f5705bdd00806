// The hosted services' keys: the lenient reader of "apikeys.ini", keys cut on character boundaries,
// the dialog handing keys to the service, and the file written privately and atomically with no key
// ever reaching the log.

#include "AppDialogsFixture.h"

#include "Dialogs/QKAPIKeysFile.h"
#include "Dialogs/QKAPIKeysManager.h"
#include "FalAISubsystem.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace
{
// Reads the bytes in binary mode so that line endings are compared exactly as written. A file that
// can't be opened yields an empty string, which fails a comparison with expected text.
std::string ReadFile(const FString& Path)
{
    std::ifstream File(Path.c_str(), std::ios::binary);
    std::stringstream Buffer;
    Buffer << File.rdbuf();
    return Buffer.str();
}

// Masks off the file-type bits so the result compares directly with values such as 0600. A failed
// stat returns 0, which matches none of the modes expected below, so a missing file fails the
// check.
mode_t ModeOf(const FString& Path)
{
    struct stat Info{};
    return ::stat(Path.c_str(), &Info) == 0 ? (Info.st_mode & 0777) : 0;
}

// Saved files are compared with this text byte for byte, so a change to the header the dialog
// writes must be repeated here.
const char* Header = "# Qelmark API Keys\n"
                     "# Managed by the in-app 'API Keys' dialog. Hand-editing is fine: flat KEY=VALUE,\n"
                     "# one per line. Empty value (KEY=) is equivalent to unset. '#' starts a comment.\n"
                     "\n";
} // namespace

TEST(APIKeysFile, ReadsKeysLenientlyAndTheLastLineWins)
{
    // The optional keeps two outcomes apart: a key present with an empty value, and no entry for
    // the key at all.
    struct FCase
    {
        const char* Text;
        std::optional<FString> FalAI;
    };
    // Spaces around name and value are dropped, and a lower-case name still counts. A carriage
    // return is not part of the value, so the later "FALAI=" replaces "old" with an empty string.
    // Lines without a name or an equals sign, and comment lines, add nothing. Only the first
    // equals sign splits a line, so "FALAI=a=b" yields "a=b".
    const FCase Cases[] = {
        {"  falai  =  secret-1  \n", FString("secret-1")},
        {"FALAI=first\nFALAI=second\n", FString("second")},
        {"FALAI=old\r\nFALAI=\r\n", FString("")},
        {"=nokey\nFALAI\n# FALAI=commented\n   #FALAI=also\n\n", std::nullopt},
        {"OTHER=x\nFALAI=a=b\n", FString("a=b")},
        {"", std::nullopt},
    };
    for (const FCase& Case : Cases)
    {
        const QK::FAPIKeyMap Keys = QK::ParseAPIKeysText(Case.Text);
        const auto Found = Keys.find("FALAI");
        EXPECT_EQ(Found == Keys.end() ? std::optional<FString>() : std::optional<FString>(Found->second), Case.FalAI)
            << Case.Text;
    }
}

TEST(APIKeysFile, CutsKeysOnlyOnCharacterBoundaries)
{
    const FString Euro = "\xE2\x82\xAC";  // three bytes
    struct FCase
    {
        FString Text;
        size_t MaxBytes;
        FString Expected;
    };
    // The limit counts bytes, not characters. Two euro signs take six bytes, so a limit of 4 keeps
    // the first three and drops the lone lead byte of the second sign.
    const FCase Cases[] = {
        {"abcdef", 4, "abcd"},
        {"ab" + Euro, 4, "ab"},         // the euro sign would be cut in its middle
        {"ab" + Euro, 5, "ab" + Euro},  // fits exactly
        {Euro + Euro, 4, Euro},
        {"short", 255, "short"},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(QK::TruncateUtf8(Case.Text, Case.MaxBytes), Case.Expected) << Case.Text << " / " << Case.MaxBytes;
}

TEST(APIKeysFile, WritesAtomicallyIntoAPrivateFolderAndRefusesAnOversizedFile)
{
    // The process ID keeps test processes running at the same time out of each other's folder;
    // remove_all clears what an earlier run with the same ID may have left.
    const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("qk_keys_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    ::chmod(Folder.c_str(), 0755);
    const FString Path = (Folder / "apikeys.ini").string();
    // The file and its folder exist beforehand with wider modes, so the checks below show that a
    // write tightens existing permissions, not just those of newly created entries. The modes are
    // set by chmod because creation modes depend on the umask.
    std::ofstream(Path.c_str()) << "old";
    ::chmod(Path.c_str(), 0644);

    ASSERT_TRUE(QK::WritePrivateFileAtomically(Path, "new"));
    EXPECT_EQ(ReadFile(Path), "new");
    EXPECT_EQ(ModeOf(Path), 0600u);
    EXPECT_EQ(ModeOf(Folder.string()), 0700u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder), std::filesystem::directory_iterator()), 1);

    // One byte past the limit is the smallest size that must be refused; the reader then returns
    // no value rather than a shortened text.
    std::ofstream(Path.c_str()) << std::string(QK::MaxAPIKeysFileBytes + 1, 'x');
    EXPECT_FALSE(QK::ReadSmallTextFile(Path, QK::MaxAPIKeysFileBytes).has_value());
    std::filesystem::remove_all(Folder);
}

class APIKeysManager : public FAppDialogsFixture
{
protected:
    UQKAPIKeysManager* Keys() { return AppSubsystem->GetAPIKeysManager(); }
    UFalAISubsystem* FalAI() { return UFalAISubsystem::Get(); }
};

TEST_F(APIKeysManager, TheMenuOpensTheDialogWithTheServicesKeyAndDoneSavesItPrivately)
{
    ASSERT_NE(FalAI(), nullptr);
    const FString Secret = "fal-secret-0123456789";
    // The key goes into the service before the dialog opens, because opening is what copies it
    // into the row's edit buffer.
    FalAI()->SetAPIKey(Secret);

    const FZVMenuItem* Item = FindItem(*AppSubsystem->GetAppMenu(), "API Keys...");
    ASSERT_NE(Item, nullptr);
    Item->OnSelected();
    ASSERT_TRUE(Keys()->IsShown());
    EXPECT_EQ(FString(Keys()->GetServiceRows()[0].EditBuffer.data()), Secret);

    // The user replaces the key in the field and presses "Done".
    const FString NewKey = "fal-new-key-ABCDEF";
    // Writing the buffer directly stands in for typing. The bound of 256 includes the terminator,
    // leaving 255 bytes for a key.
    std::snprintf(Keys()->GetServiceRows()[0].EditBuffer.data(), 256, "%s", NewKey.c_str());
    const ImVec2 Done = FindItem(*Keys(), "QKAPIKeysManager", "Done");
    ASSERT_GE(Done.x, 0.0f);
    ClickAt(*Keys(), Done);

    EXPECT_FALSE(Keys()->IsShown());
    EXPECT_EQ(FalAI()->GetAPIKey(), NewKey);
    const FString Path = UQKAPIKeysManager::GetKeysFilePath();
    EXPECT_EQ(Path, (TempDir / "data" / "Qelmark2" / "apikeys.ini").string());
    // Comparing the whole file also shows that the replaced key is not left anywhere in it.
    EXPECT_EQ(ReadFile(Path), std::string(Header) + "FALAI=" + NewKey + "\n");
    EXPECT_EQ(ModeOf(Path), 0600u);
    EXPECT_EQ(ModeOf((TempDir / "data" / "Qelmark2").string()), 0700u);

    // Choosing the item again while the dialog is open closes it.
    Item->OnSelected();
    EXPECT_TRUE(Keys()->IsShown());
    Item->OnSelected();
    EXPECT_FALSE(Keys()->IsShown());

    // The log is read last, so the search covers opening, saving and both later menu selections.
    const std::string Logged = Log.Get();
    EXPECT_EQ(Logged.find(Secret), std::string::npos);
    EXPECT_EQ(Logged.find(NewKey), std::string::npos);
}

TEST_F(APIKeysManager, StartUpHandsStoredKeysToTheServiceAndCancelOrEscapeAppliesNothing)
{
    const FString Path = UQKAPIKeysManager::GetKeysFilePath();
    // The handwritten comment and spacing serve as a marker: any save would replace them with the
    // standard header, which the final comparison would catch.
    ASSERT_TRUE(QK::WritePrivateFileAtomically(Path, "# mine\nfalai = stored-key \n"));
    // Emptied first, so the value checked after Initialize can only have come from the file.
    FalAI()->SetAPIKey("");
    Keys()->Initialize(Path);
    EXPECT_EQ(FalAI()->GetAPIKey(), "stored-key");

    // Both ways of dismissing the dialog run against the same stored key, each after a fresh
    // opening and a new edit.
    for (const bool bEscape : {false, true})
    {
        Keys()->Open();
        std::snprintf(Keys()->GetServiceRows()[0].EditBuffer.data(), 256, "%s", "typed-then-dropped");
        if (bEscape)
        {
            DrawDialog(*Keys(), /*bEscape=*/true);
        }
        else
        {
            const ImVec2 Cancel = FindItem(*Keys(), "QKAPIKeysManager", "Cancel");
            ASSERT_GE(Cancel.x, 0.0f);
            ClickAt(*Keys(), Cancel);
        }
        EXPECT_FALSE(Keys()->IsShown()) << bEscape;
        EXPECT_EQ(FalAI()->GetAPIKey(), "stored-key") << bEscape;
    }
    EXPECT_EQ(ReadFile(Path), "# mine\nfalai = stored-key \n");
    EXPECT_EQ(Log.Get().find("stored-key"), std::string::npos);
}

TEST_F(APIKeysManager, AFailedSaveSaysSoAndKeepsTheDialogOpen)
{
    // The keys file's folder is a file: nothing can be written there.
    const std::filesystem::path Blocker = TempDir / "blocker";
    // A regular file in the place of a folder blocks the save whatever account runs the test,
    // which permission bits would not do for root.
    std::ofstream(Blocker.c_str()) << "x";
    Keys()->Initialize((Blocker / "apikeys.ini").string());
    Keys()->Open();
    std::snprintf(Keys()->GetServiceRows()[0].EditBuffer.data(), 256, "%s", "unsaved-key");
    const ImVec2 Done = FindItem(*Keys(), "QKAPIKeysManager", "Done");
    ASSERT_GE(Done.x, 0.0f);
    ClickAt(*Keys(), Done);

    EXPECT_TRUE(Keys()->IsShown()) << "the user must see that the key was not kept";
    EXPECT_EQ(FalAI()->GetAPIKey(), "unsaved-key") << "it still works for this session";
    const std::string Shown = DrawnText(*Keys());
    EXPECT_NE(Shown.find("Could not save the keys to"), std::string::npos) << Shown;
    EXPECT_NE(Shown.find("until Qelmark 2 closes"), std::string::npos) << Shown;
    EXPECT_EQ(Log.Get().find("unsaved-key"), std::string::npos);

    // Once the folder can take the file, Done saves and closes; the next opening starts clean.
    std::filesystem::remove(Blocker);
    // The button is looked up again because the error message now drawn above it has moved it; a
    // click at the old position could miss.
    const ImVec2 DoneBelowTheMessage = FindItem(*Keys(), "QKAPIKeysManager", "Done");
    ASSERT_GE(DoneBelowTheMessage.x, 0.0f);
    ClickAt(*Keys(), DoneBelowTheMessage);
    EXPECT_FALSE(Keys()->IsShown());
    EXPECT_EQ(ReadFile((Blocker / "apikeys.ini").string()), std::string(Header) + "FALAI=unsaved-key\n");
    Keys()->Open();
    EXPECT_EQ(DrawnText(*Keys()).find("Could not save"), std::string::npos);
}

TEST_F(APIKeysManager, AKeyFileOtherAccountsCouldWriteIsNotLoaded)
{
    const FString Path = UQKAPIKeysManager::GetKeysFilePath();
    const FString Folder = (TempDir / "data" / "Qelmark2").string();
    struct FCase
    {
        const char* Name;
        mode_t FolderMode, FileMode;
        const char* Why;
    };
    // Each case loosens just one of the two modes and keeps the other private, so the logged
    // reason shows which check refused the file.
    const FCase Cases[] = {{"writable file", 0700, 0666, "other accounts can write it)"},
                           {"writable folder", 0777, 0600, "other accounts can write its folder)"}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // The write comes before the chmod calls because it sets private modes itself, which also
        // undoes the previous case's loosened mode.
        ASSERT_TRUE(QK::WritePrivateFileAtomically(Path, "FALAI=planted-key\n"));
        ::chmod(Path.c_str(), Case.FileMode);
        ::chmod(Folder.c_str(), Case.FolderMode);
        FalAI()->SetAPIKey("");
        Keys()->Initialize(Path);
        EXPECT_EQ(FalAI()->GetAPIKey(), "");
        // The log still holds the earlier case's message, so the differing reason texts are what
        // tie a match to this case.
        EXPECT_NE(Log.Get().find(std::string("is not private (") + Case.Why), std::string::npos);
    }
}

TEST_F(APIKeysManager, ALongKeyIsShownAndStoredCutOnACharacterBoundaryAndAnEmptyFieldClearsIt)
{
    // The 253 letters and the two-byte letter fill exactly the 255 bytes the field can hold, so
    // only "tail" is cut.
    const FString Long = FString(std::string(253, 'k')) + "\xC3\xA9" + "tail";  // the two-byte letter ends at byte 255
    FalAI()->SetAPIKey(Long);
    Keys()->Open();
    const FString Shown(Keys()->GetServiceRows()[0].EditBuffer.data());
    EXPECT_EQ(Shown, FString(std::string(253, 'k')) + "\xC3\xA9");
    // Applying stores what the field holds, so the service's longer key is replaced by the cut one
    // even though nobody edited it.
    Keys()->ApplyToServices();
    EXPECT_EQ(FalAI()->GetAPIKey(), Shown);

    // One letter more makes 254 + 2 = 256 bytes. The accented letter no longer fits whole, so it
    // is dropped entirely and 254 bytes remain.
    FalAI()->SetAPIKey(FString(std::string(254, 'k')) + "\xC3\xA9");
    Keys()->Open();
    EXPECT_EQ(FString(Keys()->GetServiceRows()[0].EditBuffer.data()), FString(std::string(254, 'k')));

    Keys()->GetServiceRows()[0].EditBuffer[0] = '\0';
    Keys()->ApplyToServices();
    EXPECT_EQ(FalAI()->GetAPIKey(), "");
    // A cleared key keeps its line with an empty value, which the reader treats as an empty key
    // rather than a missing entry.
    EXPECT_EQ(ReadFile(UQKAPIKeysManager::GetKeysFilePath()), std::string(Header) + "FALAI=\n");
}
