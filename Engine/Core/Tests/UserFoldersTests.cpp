// The account's home and per-user folders with and without HOME and the XDG variables, and the
// checks a file holding a secret must pass before it is read.

#include "HAL/PlatformProcess.h"
#include "HAL/PrivateFiles.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

/** Sets or unsets a variable for the scope and puts the old value back. */
class FScopedVariable
{
public:
    // Only the pointer to the name is kept, so the string must outlive the object. A null Value
    // unsets the variable.
    FScopedVariable(const char* InName, const char* Value) : Name(InName)
    {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // getenv returned.
        if (const char* Old = std::getenv(Name))
            Saved = Old;
        Value ? setenv(Name, Value, 1) : unsetenv(Name);
    }
    // An empty optional means the variable was not set before, which differs from set but empty,
    // so it is removed rather than set to "".
    ~FScopedVariable() { Saved ? setenv(Name, Saved->c_str(), 1) : unsetenv(Name); }

private:
    const char* Name;
    std::optional<std::string> Saved;
};

// Works out the expected fallback straight from the password database, without looking at HOME.
FString AccountHome()
{
    const passwd* Entry = getpwuid(getuid());
    return Entry && Entry->pw_dir ? FString(Entry->pw_dir) : FString(FPlatformProcess::NoHomeDir);
}
} // namespace

TEST(UserFolders, HomeComesFromHomeOrElseThePasswordDatabaseNeverATemporaryFolder)
{
    // With both variables unset, the folders below must be derived from the home folder alone;
    // values from the caller's environment would change the expected paths.
    FScopedVariable DataHome("XDG_DATA_HOME", nullptr);
    FScopedVariable ConfigHome("XDG_CONFIG_HOME", nullptr);
    struct FCase
    {
        const char* Home;
        FString Expected;
    };
    // Only an absolute HOME is taken as it is. Unset, empty and relative values all lead to the
    // account's entry.
    const FCase Cases[] = {
        {"/home/someone", "/home/someone"},
        {nullptr, AccountHome()},
        {"", AccountHome()},
        {"relative/home", AccountHome()},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Home ? Case.Home : "(unset)");
        // Lives for one pass of the loop, so HOME is back to its old value before the next case.
        FScopedVariable Home("HOME", Case.Home);
        EXPECT_EQ(FPlatformProcess::HomeDir(), Case.Expected);
        EXPECT_EQ(FPlatformProcess::UserSettingsDir(), Case.Expected + "/.local/share/");
        EXPECT_EQ(FPaths::GeneratedConfigDir(), Case.Expected + "/.config/Qelmark2/");
        EXPECT_FALSE(FPlatformProcess::UserSettingsDir().starts_with("/tmp"));
    }
}

TEST(UserFolders, OnlyFilesThisAccountAloneControlsCountAsPrivate)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path Root = fs::temp_directory_path() / ("qelmark-private-" + std::to_string(getpid()));
    struct FCase
    {
        const char* Name;
        mode_t FolderMode, FileMode;
        bool bLink, bOtherOwner;
        const char* Why; // empty: private
    };
    // Write access decides, not read access: 0644 in 0755 passes, while 0620 fails on the group's
    // write bit and 0606 on everyone's. The sticky bit does not excuse a shared folder.
    const FCase Cases[] = {
        {"0600 in 0700", 0700, 0600, false, false, ""},
        {"0644 in 0755", 0755, 0644, false, false, ""},
        {"group-writable file", 0700, 0620, false, false, "other accounts can write it"},
        {"world-writable file", 0700, 0606, false, false, "other accounts can write it"},
        {"world-writable folder", 0777, 0600, false, false, "other accounts can write its folder"},
        {"sticky shared folder", 01777, 0600, false, false, "other accounts can write its folder"},
        {"symbolic link", 0700, 0600, true, false, "it is a symbolic link"},
        {"another account's file", 0700, 0600, false, true, "it belongs to another account"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        if (Case.bOtherOwner && geteuid() != 0)
            continue; // only the superuser can give a file away
        // Each case starts from an empty folder, since modes, links and owners left by the one
        // before would change the outcome.
        fs::remove_all(Root);
        fs::create_directories(Root);
        const fs::path Target = Root / "apikeys.ini";
        std::ofstream(Root / "real.ini") << "KEY=value\n";
        if (Case.bLink)
            fs::create_symlink(Root / "real.ini", Target);
        else
            fs::rename(Root / "real.ini", Target);
        // Modes are set with chmod because the umask would strip bits at creation. For the link
        // case it changes the file behind the link.
        ASSERT_EQ(chmod(Target.c_str(), Case.FileMode), 0);
        if (Case.bOtherOwner)
            ASSERT_EQ(lchown(Target.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(Root.c_str(), Case.FolderMode), 0);
        EXPECT_EQ(FPrivateFiles::WhyNotPrivate(Target.string()), FString(Case.Why));
    }
    // An empty answer means private, so a missing file must give a reason of its own.
    EXPECT_EQ(FPrivateFiles::WhyNotPrivate((Root / "absent.ini").string()), FString("it cannot be read"));
    fs::remove_all(Root);
}
