// The desktop dialog provider, driven through fake "zenity" and "kdialog" scripts placed alone on
// PATH: each records its arguments (NUL-separated, so every argument can be compared whole), prints
// a chosen reply and exits with a chosen status.

#include "RuntimeToolsFramework/ZVDesktopPlatformAPI.h"

#include "HAL/PlatformProcess.h"
#include "Logging/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
const char* const ObjFilter = "OBJ File (*.obj)|*.obj";

std::string ReadFile(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& Path, const std::string& Text)
{
    std::ofstream(Path, std::ios::binary) << Text;
}

class FScopedEnvironment
{
public:
    explicit FScopedEnvironment(const char* InName) : Name(InName)
    {
        if (const char* Value = std::getenv(Name))
        {
            Saved = Value;
        }
    }
    ~FScopedEnvironment()
    {
        if (Saved)
        {
            ::setenv(Name, Saved->c_str(), 1);
        }
        else
        {
            ::unsetenv(Name);
        }
    }
    void Set(const std::string& Value) { ::setenv(Name, Value.c_str(), 1); }
    void Unset() { ::unsetenv(Name); }

private:
    const char* Name;
    std::optional<std::string> Saved;
};

class FCapturedLog : public FOutputDevice
{
public:
    FCapturedLog() { FLogging::AddOutputDevice(this); }
    ~FCapturedLog() override { FLogging::RemoveOutputDevice(this); }
    void Serialize(const char* Message, ELogVerbosity::Type, const FName&) override { Text += Message; }
    std::string Text;
};

class DesktopPlatformDialogTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/qelmark-dialogs-XXXXXX";
        ASSERT_NE(::mkdtemp(Template), nullptr);
        Root = Template;
        Bin = Root / "bin";
        fs::create_directories(Bin);
        fs::create_directories(Root / "start");
        Path.Set(Bin.string());
        Display.Set(":99");
        InstallFakeProgram(GetParam());
    }
    void TearDown() override { fs::remove_all(Root); }

    void InstallFakeProgram(const std::string& Name)
    {
        const fs::path Script = Bin / Name;
        WriteFile(Script, "#!/bin/sh\n"
                          "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + (Root / "args").string() + "'\n"
                          "printf '%s' \"$0\" > '" + (Root / "program").string() + "'\n"
                          "/bin/cat '" + (Root / "reply").string() + "' 2>/dev/null\n"
                          "exit $(/bin/cat '" + (Root / "status").string() + "' 2>/dev/null || echo 0)\n");
        fs::permissions(Script, fs::perms::owner_all);
    }

    void Reply(const std::string& Output, int Status = 0)
    {
        WriteFile(Root / "reply", Output);
        WriteFile(Root / "status", std::to_string(Status));
    }

    std::vector<std::string> RecordedArguments() const
    {
        std::vector<std::string> Arguments;
        std::stringstream Text(ReadFile(Root / "args"));
        for (std::string Argument; std::getline(Text, Argument, '\0');)
        {
            Arguments.push_back(Argument);
        }
        return Arguments;
    }

    bool WasRun() const { return fs::exists(Root / "args"); }
    bool IsZenity() const { return std::string(GetParam()) == "zenity"; }
    FString StartFolder() const { return (Root / "start").string(); }

    fs::path Root;
    fs::path Bin;
    FScopedEnvironment Path{"PATH"};
    FScopedEnvironment Display{"DISPLAY"};
    FScopedEnvironment Wayland{"WAYLAND_DISPLAY"};
    FZVDesktopPlatformAPI Dialogs;
};

bool Contains(const std::vector<std::string>& Arguments, const std::string& Argument)
{
    return std::find(Arguments.begin(), Arguments.end(), Argument) != Arguments.end();
}
}

TEST_P(DesktopPlatformDialogTest, OpenOneFileReturnsTheChosenAbsolutePath)
{
    Reply("/data/models/one.obj\n/data/models/ignored.obj\n");
    std::vector<FString> Paths = {"/kept/earlier.obj"};
    int32 FilterIndex = -1;
    ASSERT_TRUE(Dialogs.OpenFileDialog("Import Mesh", StartFolder(), "", ObjFilter, Paths, FilterIndex, 0x100));
    EXPECT_EQ(Paths, (std::vector<FString>{"/kept/earlier.obj", "/data/models/one.obj"}));
    EXPECT_EQ(FilterIndex, 0);

    const std::vector<std::string> Arguments = RecordedArguments();
    EXPECT_EQ(ReadFile(Root / "program"), (Bin / GetParam()).string());
    EXPECT_TRUE(Contains(Arguments, "--title=Import Mesh"));
    EXPECT_FALSE(Contains(Arguments, "--multiple"));
    if (IsZenity())
    {
        EXPECT_EQ(Arguments, (std::vector<std::string>{"--file-selection", "--title=Import Mesh",
                                                       "--filename=" + StartFolder() + "/",
                                                       "--file-filter=OBJ File (*.obj) | *.obj"}));
    }
    else
    {
        EXPECT_EQ(Arguments, (std::vector<std::string>{"--title=Import Mesh", "--getopenfilename", "--",
                                                       StartFolder() + "/", "*.obj|OBJ File (*.obj)"}));
    }
}

TEST_P(DesktopPlatformDialogTest, OpenSeveralFilesReturnsAllInTheDialogsOrder)
{
    // A file beside the executable comes back absolute too, not relative to the program's folder.
    const FString BesideProgram = FPlatformProcess::BaseDir() + "scene.obj";
    Reply("/data/b file.stl\n" + BesideProgram + "\n/data/a.obj\n\n");
    std::vector<FString> Paths;
    int32 FilterIndex = -1;
    ASSERT_TRUE(Dialogs.OpenFileDialog("Import", "", "", "Meshes|*.obj;*.stl|All Files (*.*)|*.*", Paths,
                                       FilterIndex, 0x01));
    EXPECT_EQ(Paths, (std::vector<FString>{"/data/b file.stl", BesideProgram, "/data/a.obj"}));

    const std::vector<std::string> Arguments = RecordedArguments();
    EXPECT_TRUE(Contains(Arguments, "--multiple"));
    if (IsZenity())
    {
        EXPECT_TRUE(Contains(Arguments, "--separator=\n"));
        EXPECT_TRUE(Contains(Arguments, "--file-filter=Meshes | *.obj *.stl"));
        EXPECT_TRUE(Contains(Arguments, "--file-filter=All Files (*.*) | *.*"));
    }
    else
    {
        EXPECT_TRUE(Contains(Arguments, "--separate-output"));
        EXPECT_EQ(Arguments.back(), "*.obj *.stl|Meshes\n*.*|All Files (*.*)");
    }
}

TEST_P(DesktopPlatformDialogTest, FiltersWithAnOddPieceCountAreNotPassed)
{
    Reply("/data/a.obj\n");
    std::vector<FString> Paths;
    int32 FilterIndex = -1;
    ASSERT_TRUE(Dialogs.OpenFileDialog("Open", "", "", "OBJ File (*.obj)|*.obj|Orphan", Paths, FilterIndex, 0));
    for (const std::string& Argument : RecordedArguments())
    {
        EXPECT_EQ(Argument.find("*.obj"), std::string::npos) << Argument;
    }
}

TEST_P(DesktopPlatformDialogTest, SaveProposesTheDefaultNameAndAddsTheFilterExtension)
{
    struct FCase
    {
        const char* Chosen;
        const char* FileTypes;
        const char* Expected;
    };
    const FCase Cases[] = {
        {"/out/model", ObjFilter, "/out/model.obj"},
        {"/out/model.stl", ObjFilter, "/out/model.stl"},
        {"/out/model", "All Files (*.*)|*.*", "/out/model"},
        {"/out/v1.2/model", ObjFilter, "/out/v1.2/model.obj"},
        {"/out/model", "", "/out/model"},
    };
    for (const FCase& Case : Cases)
    {
        Reply(std::string(Case.Chosen) + "\n");
        FString Chosen;
        ASSERT_TRUE(Dialogs.SaveFileDialog("Save", StartFolder(), "/elsewhere/model.obj", Case.FileTypes, Chosen))
            << Case.Chosen;
        EXPECT_EQ(Chosen, Case.Expected) << Case.Chosen << " with " << Case.FileTypes;
    }

    const std::vector<std::string> Arguments = RecordedArguments();
    const std::string Location = StartFolder() + "/model.obj";
    if (IsZenity())
    {
        EXPECT_EQ(Arguments, (std::vector<std::string>{"--file-selection", "--title=Save", "--save",
                                                       "--confirm-overwrite", "--filename=" + Location}));
    }
    else
    {
        EXPECT_EQ(Arguments, (std::vector<std::string>{"--title=Save", "--getsavefilename", "--", Location}));
    }
}

TEST_P(DesktopPlatformDialogTest, SelectFolderReturnsTheFolderWithoutTrailingSeparator)
{
    Reply("/data/scenes/\n");
    FString Folder;
    ASSERT_TRUE(Dialogs.SelectFolderDialog("Pick", StartFolder(), Folder));
    EXPECT_EQ(Folder, "/data/scenes");
    const std::vector<std::string> Arguments = RecordedArguments();
    EXPECT_TRUE(Contains(Arguments, IsZenity() ? "--directory" : "--getexistingdirectory"));
    EXPECT_TRUE(Contains(Arguments, IsZenity() ? "--filename=" + StartFolder() + "/" : StartFolder() + "/"));
}

TEST_P(DesktopPlatformDialogTest, CancelledOrUnusableAnswersChooseNothing)
{
    struct FCase
    {
        const char* Output;
        int Status;
    };
    const FCase Cases[] = {
        {"", 1},                  // cancelled
        {"/data/a.obj\n", 1},     // printed something, still cancelled
        {"/data/a.obj\n", 255},   // program error
        {"relative/a.obj\n", 0},  // not an absolute path
        {"\n", 0},
    };
    for (const FCase& Case : Cases)
    {
        Reply(Case.Output, Case.Status);
        std::vector<FString> Paths;
        int32 FilterIndex = -7;
        FString Saved = "untouched";
        FString Folder = "untouched";
        EXPECT_FALSE(Dialogs.OpenFileDialog("Open", "", "", ObjFilter, Paths, FilterIndex, 1)) << Case.Output;
        EXPECT_FALSE(Dialogs.SaveFileDialog("Save", "", "a", ObjFilter, Saved)) << Case.Output;
        EXPECT_FALSE(Dialogs.SelectFolderDialog("Pick", "", Folder)) << Case.Output;
        EXPECT_TRUE(Paths.empty());
        EXPECT_EQ(FilterIndex, -7);
        EXPECT_EQ(Saved, "untouched");
        EXPECT_EQ(Folder, "untouched");
    }
}

TEST_P(DesktopPlatformDialogTest, CallerTextReachesTheProgramAsSingleUntouchedArguments)
{
    const std::string Tricky = "my file \"quoted\" 'single' $(touch pwned); rm -rf x `id` | tee";
    const std::string Folder = (Root / "start" / "dir with $(x); 'q'").string();
    fs::create_directories(Folder);
    const std::string Chosen = "/data/" + Tricky + " back\\slash.obj";
    Reply(Chosen + "\n");

    FString Saved;
    ASSERT_TRUE(Dialogs.SaveFileDialog("--title " + Tricky, Folder, Tricky + ".obj", "-x;y|-*.obj", Saved));
    EXPECT_EQ(Saved, Chosen);
    const std::vector<std::string> Arguments = RecordedArguments();
    EXPECT_TRUE(Contains(Arguments, "--title=--title " + Tricky));
    const std::string Location = Folder + "/" + Tricky + ".obj";
    EXPECT_TRUE(Contains(Arguments, IsZenity() ? "--filename=" + Location : Location));
    EXPECT_FALSE(fs::exists(Root / "start" / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_P(DesktopPlatformDialogTest, StartFolderIsMadeAbsoluteAndIgnoredWhenMissing)
{
    Reply("/data/a\n");
    FString Folder;
    ASSERT_TRUE(Dialogs.SelectFolderDialog("Pick", (Root / "start" / ".." / "start").string(), Folder));
    EXPECT_TRUE(Contains(RecordedArguments(), (IsZenity() ? "--filename=" : "") + StartFolder() + "/"));

    ASSERT_TRUE(Dialogs.SelectFolderDialog("Pick", (Root / "missing").string(), Folder));
    for (const std::string& Argument : RecordedArguments())
    {
        EXPECT_EQ(Argument.find("missing"), std::string::npos) << Argument;
    }
}

TEST_P(DesktopPlatformDialogTest, WithoutADisplayNothingIsShown)
{
    Reply("/data/a.obj\n");
    Display.Unset();
    Wayland.Unset();
    std::vector<FString> Paths;
    int32 FilterIndex = 0;
    FString Saved;
    EXPECT_FALSE(Dialogs.OpenFileDialog("Open", "", "", ObjFilter, Paths, FilterIndex, 0));
    EXPECT_FALSE(Dialogs.SaveFileDialog("Save", "", "a", ObjFilter, Saved));
    EXPECT_FALSE(WasRun());

    Wayland.Set("wayland-0");
    EXPECT_TRUE(Dialogs.OpenFileDialog("Open", "", "", ObjFilter, Paths, FilterIndex, 0));
}

TEST_P(DesktopPlatformDialogTest, ZenityIsPreferredWhenBothArePresent)
{
    InstallFakeProgram(IsZenity() ? "kdialog" : "zenity");
    Reply("/data/a\n");
    FString Folder;
    ASSERT_TRUE(Dialogs.SelectFolderDialog("Pick", "", Folder));
    EXPECT_EQ(ReadFile(Root / "program"), (Bin / "zenity").string());
}

INSTANTIATE_TEST_SUITE_P(Programs, DesktopPlatformDialogTest, ::testing::Values("zenity", "kdialog"));

TEST(DesktopPlatformDialogPrograms, WithoutEitherProgramEveryDialogFailsAndSaysWhy)
{
    char Template[] = "/tmp/qelmark-dialogs-XXXXXX";
    ASSERT_NE(::mkdtemp(Template), nullptr);
    const fs::path Root = Template;
    fs::create_directories(Root / "bin");
    // Neither an executable that is not a file nor a non-executable file counts as the program.
    fs::create_directories(Root / "bin" / "zenity");
    WriteFile(Root / "bin" / "kdialog", "#!/bin/sh\nexit 0\n");
    FScopedEnvironment Path("PATH");
    FScopedEnvironment Display("DISPLAY");
    Path.Set(":relative:" + (Root / "bin").string());
    Display.Set(":99");

    FZVDesktopPlatformAPI Dialogs;
    FCapturedLog Log;
    std::vector<FString> Paths;
    int32 FilterIndex = 0;
    FString Saved;
    FString Folder;
    EXPECT_FALSE(Dialogs.OpenFileDialog("Open", "", "", ObjFilter, Paths, FilterIndex, 0));
    EXPECT_FALSE(Dialogs.SaveFileDialog("Save", "", "a", ObjFilter, Saved));
    EXPECT_FALSE(Dialogs.SelectFolderDialog("Pick", "", Folder));
    for (const char* Method : {"OpenFileDialog", "SaveFileDialog", "SelectFolderDialog"})
    {
        EXPECT_NE(Log.Text.find(std::string("FZVDesktopPlatformAPI::") + Method
                                + " - no file dialog program found on PATH: install \"zenity\" or \"kdialog\""),
                  std::string::npos)
            << Log.Text;
    }
    fs::remove_all(Root);
}
