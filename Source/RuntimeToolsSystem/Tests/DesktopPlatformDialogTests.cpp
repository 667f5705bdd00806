// The desktop dialog provider, driven through fake "zenity" and "kdialog" scripts placed alone on
// PATH: each records its arguments (NUL-separated, so every argument can be compared whole) and
// counts its runs, runs an optional prelude, prints a chosen reply and exits with a chosen status.

#include "RuntimeToolsFramework/ZVDesktopPlatformAPI.h"
#include "RuntimeToolsFramework/ZVDesktopPlatformCommand.h"

#include "FrameworkUI/ZVToolMessages.h"
#include "HAL/PlatformProcess.h"
#include "Logging/Log.h"
#include "MeshScene/SceneMessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// A filter string is a list of pairs separated by "|": a description, then its patterns. The tests
// compare how this is rewritten for each program.
const char* const ObjFilter = "OBJ File (*.obj)|*.obj";

// Read as binary, so the NUL separators in the recorded arguments come through unchanged. A file
// that does not exist reads as an empty string, which Runs() relies on.
std::string ReadFile(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so a
// script started afterwards sees the complete text.
void WriteFile(const fs::path& Path, const std::string& Text)
{
    std::ofstream(Path, std::ios::binary) << Text;
}

// Saves one environment variable and puts it back on destruction. A variable that was not set
// before is unset again instead of being left as an empty string, since the two can mean different
// things to the code that reads them.
class FScopedEnvironment
{
public:
    explicit FScopedEnvironment(const char* InName) : Name(InName)
    {
        if (const char* Value = std::getenv(Name))
        {
            // Copied into a string, because the buffer that getenv() returns may change with a
            // later setenv().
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
    // Only the pointer is kept, so the name has to outlive this object; the tests pass string
    // literals.
    const char* Name;
    std::optional<std::string> Saved;
};

// Collects all log messages while it is in scope. They are joined without separators, so tests
// search Text for a fragment instead of comparing it whole. The logger holds a pointer to this
// object, which is why the destructor has to take it off again.
class FCapturedLog : public FOutputDevice
{
public:
    FCapturedLog() { FLogging::AddOutputDevice(this); }
    ~FCapturedLog() override { FLogging::RemoveOutputDevice(this); }
    void Serialize(const char* Message, ELogVerbosity::Type, const FName&) override { Text += Message; }
    std::string Text;
};

// The parameter is the name of the program to fake, so each test runs against both command lines.
// The test steers the script through files under Root (reply, status, prelude) and reads back what
// it left there (args, program, runs).
class DesktopPlatformDialogTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // Has to be a writable array, because mkdtemp() replaces the X characters in place with
        // the name it chose.
        char Template[] = "/tmp/qelmark-dialogs-XXXXXX";
        ASSERT_NE(::mkdtemp(Template), nullptr);
        Root = Template;
        Bin = Root / "bin";
        fs::create_directories(Bin);
        fs::create_directories(Root / "start");
        // PATH holds this one folder only, so a real zenity or kdialog on the machine is not
        // found. It is also why the scripts name /bin/cat and /bin/sleep in full.
        Path.Set(Bin.string());
        // The provider shows nothing without a display, but the fake programs never connect to
        // one, so the value only has to be present.
        Display.Set(":99");
        InstallFakeProgram(GetParam());
    }
    void TearDown() override { fs::remove_all(Root); }

    void InstallFakeProgram(const std::string& Name)
    {
        const fs::path Script = Bin / Name;
        // The arguments are overwritten on each run, while "runs" grows by a line, so the files
        // describe the latest call and the total number of calls. The prelude is sourced, not
        // started, so "$$" in it is the dialog program itself. A missing reply prints nothing, and
        // a missing status exits with 0.
        WriteFile(Script, "#!/bin/sh\n"
                          "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + (Root / "args").string() + "'\n"
                          "printf '%s' \"$0\" > '" + (Root / "program").string() + "'\n"
                          "echo run >> '" + (Root / "runs").string() + "'\n"
                          "[ -f '" + (Root / "prelude").string() + "' ] && . '" + (Root / "prelude").string() + "'\n"
                          "/bin/cat '" + (Root / "reply").string() + "' 2>/dev/null\n"
                          "exit $(/bin/cat '" + (Root / "status").string() + "' 2>/dev/null || echo 0)\n");
        // The search on PATH accepts only executable files, and a newly written file is not one.
        fs::permissions(Script, fs::perms::owner_all);
    }

    // Stays in force until the next call, so a dialog that is shown again gets the same answer. No
    // newline is added; callers include it, as the real programs print one.
    void Reply(const std::string& Output, int Status = 0)
    {
        WriteFile(Root / "reply", Output);
        WriteFile(Root / "status", std::to_string(Status));
    }

    // Gives the arguments of the latest run. The script ends every argument with a NUL, so
    // splitting there keeps empty arguments and newlines inside an argument, and no extra entry
    // appears at the end.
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

    // The script creates this file even when it gets no arguments, so its existence alone shows
    // that the program was started.
    bool WasRun() const { return fs::exists(Root / "args"); }
    // Counts the lines that the runs appended. A test can remove the file to start again from
    // zero.
    size_t Runs() const
    {
        const std::string Text = ReadFile(Root / "runs");
        return size_t(std::count(Text.begin(), Text.end(), '\n'));
    }
    /** Shell lines the fake program runs before it answers. */
    void Prelude(const std::string& Lines) { WriteFile(Root / "prelude", Lines + "\n"); }
    bool IsZenity() const { return std::string(GetParam()) == "zenity"; }
    FString StartFolder() const { return (Root / "start").string(); }

    fs::path Root;
    fs::path Bin;
    // The three guards save the environment when the fixture is constructed, before SetUp()
    // changes it, and restore it when the fixture is destroyed, after TearDown().
    FScopedEnvironment Path{"PATH"};
    FScopedEnvironment Display{"DISPLAY"};
    FScopedEnvironment Wayland{"WAYLAND_DISPLAY"};
    FZVDesktopPlatformAPI Dialogs;
};

// Compares whole arguments, so text that was split or that gained extra characters is not
// accepted.
bool Contains(const std::vector<std::string>& Arguments, const std::string& Argument)
{
    return std::find(Arguments.begin(), Arguments.end(), Argument) != Arguments.end();
}
}

TEST_P(DesktopPlatformDialogTest, OpenOneFileReturnsTheChosenAbsolutePath)
{
    // Two lines come back although only one file was asked for: the first is taken and the rest is
    // ignored.
    Reply("/data/models/one.obj\n/data/models/ignored.obj\n");
    // The chosen path is appended; entries already in the caller's list stay in front of it.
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
        // The slash after the start folder makes the dialog open inside it instead of preselecting
        // an entry of that name. The pattern is given in upper case too, since the match would
        // otherwise miss names such as A.OBJ.
        EXPECT_EQ(Arguments, (std::vector<std::string>{"--file-selection", "--title=Import Mesh",
                                                       "--filename=" + StartFolder() + "/",
                                                       "--file-filter=OBJ File (*.obj) | *.obj *.OBJ"}));
    }
    else
    {
        // kdialog takes the location and the filter as positional arguments, after "--" so that
        // neither can be read as an option. Its filter has the order reversed: patterns first,
        // then the description.
        EXPECT_EQ(Arguments, (std::vector<std::string>{"--title=Import Mesh", "--getopenfilename", "--",
                                                       StartFolder() + "/", "*.obj *.OBJ|OBJ File (*.obj)"}));
    }
}

TEST_P(DesktopPlatformDialogTest, OpenSeveralFilesReturnsAllInTheDialogsOrder)
{
    // A file beside the executable comes back absolute too, not relative to the program's folder.
    const FString BesideProgram = FPlatformProcess::BaseDir() + "scene.obj";
    // The names contain a space and the list ends with a blank line: paths are split at newlines
    // only, and the blank line must not become an entry.
    Reply("/data/b file.stl\n" + BesideProgram + "\n/data/a.obj\n\n");
    std::vector<FString> Paths;
    int32 FilterIndex = -1;
    ASSERT_TRUE(Dialogs.OpenFileDialog("Import", "", "", "Meshes|*.obj;*.Stl|All Files (*.*)|*.*", Paths,
                                       FilterIndex, 0x01));
    EXPECT_EQ(Paths, (std::vector<FString>{"/data/b file.stl", BesideProgram, "/data/a.obj"}));

    const std::vector<std::string> Arguments = RecordedArguments();
    EXPECT_TRUE(Contains(Arguments, "--multiple"));
    if (IsZenity())
    {
        // zenity joins several files with "|" unless told otherwise. A newline makes its output
        // look like kdialog's, one path per line.
        EXPECT_TRUE(Contains(Arguments, "--separator=\n"));
        // Each pattern in both cases, so BUNNY.OBJ and PART.STL are listed too.
        EXPECT_TRUE(Contains(Arguments, "--file-filter=Meshes | *.obj *.OBJ *.Stl *.stl *.STL"));
        // zenity takes one option per filter. "*.*" has no letters, so it is listed once, while
        // "*.Stl" above gives three forms: as written, lower case and upper case.
        EXPECT_TRUE(Contains(Arguments, "--file-filter=All Files (*.*) | *.*"));
    }
    else
    {
        EXPECT_TRUE(Contains(Arguments, "--separate-output"));
        // kdialog takes all filters in one argument, with a newline between them.
        EXPECT_EQ(Arguments.back(), "*.obj *.OBJ *.Stl *.stl *.STL|Meshes\n*.*|All Files (*.*)");
    }
}

// Three pieces cannot be split into pairs, so the whole filter is dropped, including the first
// pair that would have been complete. The dialog itself is still shown and returns the file.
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
    // The extension is added only when the file name itself has none: "model.stl" stays as it is,
    // while the dot in the folder "v1.2" does not count, so that model still becomes model.obj.
    // "*.*" and an empty filter name no extension to add.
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
        // Only the file name of the default path is proposed; its folder "/elsewhere" gives way to
        // the start folder.
        ASSERT_TRUE(Dialogs.SaveFileDialog("Save", StartFolder(), "/elsewhere/model.obj", Case.FileTypes, Chosen))
            << Case.Chosen;
        EXPECT_EQ(Chosen, Case.Expected) << Case.Chosen << " with " << Case.FileTypes;
    }

    // These are the arguments of the last case, whose filter is empty, which is why no filter
    // appears in either list.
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
    // The answer ends in a slash, which has to be removed, while the start folder passed to the
    // program has to gain one.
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
    // A path counts only if the exit status is 0 and the path is absolute. Text printed together
    // with another status is ignored, however valid it looks.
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
        // Recognisable starting values, so that a failed dialog that still wrote to its output
        // parameters would be noticed.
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
    // Quotes, substitutions, separators and a pipe: a shell would split or expand this text, so
    // finding it whole in the recorded arguments shows that none stood in between.
    const std::string Tricky = "my file \"quoted\" 'single' $(touch pwned); rm -rf x `id` | tee";
    const std::string Folder = (Root / "start" / "dir with $(x); 'q'").string();
    // The folder has to exist, because a missing start folder would be left out of the arguments.
    fs::create_directories(Folder);
    // Already ends in .obj, so no extension is added and the answer can be compared exactly,
    // including its backslash.
    const std::string Chosen = "/data/" + Tricky + " back\\slash.obj";
    Reply(Chosen + "\n");

    FString Saved;
    // The title and the filter's description begin with dashes. The title is still read as text
    // because it is joined to its option in one argument, "--title=--title ...".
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
    // The folder "start/../start" has to arrive as plain "start", with the detour resolved.
    ASSERT_TRUE(Dialogs.SelectFolderDialog("Pick", (Root / "start" / ".." / "start").string(), Folder));
    EXPECT_TRUE(Contains(RecordedArguments(), (IsZenity() ? "--filename=" : "") + StartFolder() + "/"));

    // A start folder that does not exist does not make the dialog fail; it is still shown, just
    // without that location.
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
    // Has to go as well, because either variable counts as a display and the session running the
    // tests may have this one set.
    Wayland.Unset();
    std::vector<FString> Paths;
    int32 FilterIndex = 0;
    FString Saved;
    EXPECT_FALSE(Dialogs.OpenFileDialog("Open", "", "", ObjFilter, Paths, FilterIndex, 0));
    EXPECT_FALSE(Dialogs.SaveFileDialog("Save", "", "a", ObjFilter, Saved));
    // The provider has to give up before it starts a program, not fail because the program did.
    EXPECT_FALSE(WasRun());

    // The same object now succeeds, so the display is looked up for each dialog and not remembered
    // from the first refusal.
    Wayland.Set("wayland-0");
    EXPECT_TRUE(Dialogs.OpenFileDialog("Open", "", "", ObjFilter, Paths, FilterIndex, 0));
}

TEST_P(DesktopPlatformDialogTest, ZenityIsPreferredWhenBothArePresent)
{
    // SetUp() installed one program, so this adds the other. Both runs of the test end with the
    // same two programs and have to choose zenity.
    InstallFakeProgram(IsZenity() ? "kdialog" : "zenity");
    Reply("/data/a\n");
    FString Folder;
    ASSERT_TRUE(Dialogs.SelectFolderDialog("Pick", "", Folder));
    EXPECT_EQ(ReadFile(Root / "program"), (Bin / "zenity").string());
}

namespace
{
/** Answers the scene message boxes from a script and records their texts; Cancel once it runs out. */
class FScriptedSceneMessages
{
public:
    // The handler is global and captures this object, so only one instance should be alive at a
    // time, and it has to outlive the dialogs it answers.
    explicit FScriptedSceneMessages(std::deque<EZVSceneMessageReply> InReplies) : Replies(std::move(InReplies))
    {
        SetSceneMessageBoxHandler([this](EZVSceneMessageButtons Buttons, const FText& Message) {
            Asked.push_back(Message.ToString());
            EXPECT_EQ(Buttons, EZVSceneMessageButtons::YesNoCancel);
            // Cancel ends the exchange, so a dialog that keeps asking after "No" cannot loop
            // forever once the script is used up.
            if (Replies.empty())
            {
                return EZVSceneMessageReply::Cancel;
            }
            const EZVSceneMessageReply Reply = Replies.front();
            Replies.pop_front();
            return Reply;
        });
    }
    // An empty handler replaces the one that points at this object before the object is gone.
    ~FScriptedSceneMessages() { SetSceneMessageBoxHandler({}); }

    std::vector<std::string> Asked;

private:
    std::deque<EZVSceneMessageReply> Replies;
};

std::vector<std::string> ToolMessageTexts()
{
    std::vector<std::string> Texts;
    for (const FZVToolMessage& Message : FZVToolMessages::Get().GetMessages())
    {
        Texts.push_back(Message.Text);
    }
    return Texts;
}
}

TEST_P(DesktopPlatformDialogTest, SaveAsksBeforeReplacingAFileWhoseExtensionWasAdded)
{
    const char* SceneFilter = "Qelmark Scene File (*.qmk)|*.qmk";
    WriteFile(Root / "start" / "model.qmk", "existing");
    // The user typed "model", so the dialog program only knew about that name. The file that would
    // be replaced, model.qmk, appears once the extension is added, and so the provider has to ask
    // about it itself.
    const std::string Typed = StartFolder() + "/model";
    const std::string Existing = StartFolder() + "/model.qmk";
    struct FCase
    {
        const char* Name;
        std::string Reply;
        std::deque<EZVSceneMessageReply> Answers;
        bool bChosen;
        size_t Questions;
        size_t Runs;
    };
    // "No" leads back to the dialog, and as the fake program repeats its answer, the question
    // comes up again: two runs and two questions. A name returned with its extension brings no
    // second question.
    const FCase Cases[] = {
        {"Yes replaces", Typed, {EZVSceneMessageReply::Yes}, true, 1, 1},
        {"Cancel chooses nothing", Typed, {EZVSceneMessageReply::Cancel}, false, 1, 1},
        {"No shows the dialog again", Typed, {EZVSceneMessageReply::No, EZVSceneMessageReply::Yes}, true, 2, 2},
        {"the program already asked about the name it returned", Existing, {}, true, 0, 1},
        {"nothing to replace", StartFolder() + "/fresh", {}, true, 0, 1},
    };
    for (const FCase& Case : Cases)
    {
        // The script appends to this file, so it is removed to count each case from zero.
        fs::remove(Root / "runs");
        Reply(Case.Reply + "\n");
        // Created anew for each case and destroyed at the end of the iteration, also when it is
        // left through continue, so no answers are carried over.
        FScriptedSceneMessages Messages(Case.Answers);
        FString Chosen = "untouched";
        EXPECT_EQ(Dialogs.SaveFileDialog("Save Qelmark Scene As...", StartFolder(), "scene.qmk", SceneFilter, Chosen),
                  Case.bChosen)
            << Case.Name;
        EXPECT_EQ(Messages.Asked.size(), Case.Questions) << Case.Name;
        EXPECT_EQ(Runs(), Case.Runs) << Case.Name;
        if (!Case.bChosen)
        {
            EXPECT_EQ(Chosen, "untouched") << Case.Name;
            continue;
        }
        const bool bExtended = !Case.Reply.ends_with(".qmk");
        EXPECT_EQ(Chosen, bExtended ? Case.Reply + ".qmk" : Case.Reply) << Case.Name;
        if (!Messages.Asked.empty())
        {
            EXPECT_EQ(Messages.Asked.front(),
                      "A file named \"model.qmk\" already exists in " + StartFolder() + ". Do you want to replace it?");
        }
    }
    // The dialog only picks a name: even after "Yes" the file still has its old content, and
    // writing it is left to the caller.
    EXPECT_EQ(ReadFile(Root / "start" / "model.qmk"), "existing") << "a dialog replaces nothing by itself";
}

TEST_P(DesktopPlatformDialogTest, TheDialogComesBackWhereTheUserLeftItAfterNo)
{
    WriteFile(Root / "start" / "model.obj", "existing");
    Reply(StartFolder() + "/model\n");
    // The script holds a single "No". The second question finds it empty and gets Cancel, which
    // ends the call with two runs and no file chosen.
    FScriptedSceneMessages Messages({EZVSceneMessageReply::No});
    FString Chosen;
    EXPECT_FALSE(Dialogs.SaveFileDialog("Save", "", "mesh.obj", ObjFilter, Chosen));
    EXPECT_EQ(Runs(), 2u);
    // The recorded arguments are those of the second run. It has to start at the file just
    // declined, extension included, and not at the "mesh.obj" proposed at first.
    const std::string Location = StartFolder() + "/model.obj";
    EXPECT_TRUE(Contains(RecordedArguments(), IsZenity() ? "--filename=" + Location : Location));
}

TEST_P(DesktopPlatformDialogTest, TheWaitEndsWhenTheProgramExitsThoughItsChildKeepsTheOutputOpen)
{
    // The grandchild inherits the output pipe and outlives the dialog program by far.
    Prelude("/bin/sleep 60 & echo $! > '" + (Root / "grandchild").string() + "'");
    Reply("/data/a.obj\n");
    // Waiting for the end of the output would take the 60 seconds that the child sleeps. The limit
    // of 20 lies far below that and still leaves room for a slow machine.
    const auto Start = std::chrono::steady_clock::now();
    std::vector<FString> Paths;
    int32 FilterIndex = 0;
    EXPECT_TRUE(Dialogs.OpenFileDialog("Open", "", "", ObjFilter, Paths, FilterIndex, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
    EXPECT_EQ(Paths, std::vector<FString>{"/data/a.obj"});
    const int Grandchild = std::atoi(ReadFile(Root / "grandchild").c_str());
    // Has to be checked before the kill: a missing file reads as 0, and kill() with 0 would signal
    // the whole process group of the test.
    ASSERT_GT(Grandchild, 0);
    ::kill(Grandchild, SIGKILL);
}

TEST_P(DesktopPlatformDialogTest, FailuresAreShownOnScreenWhileCancelsAreNot)
{
    struct FCase
    {
        const char* Name;
        const char* Prelude;
        int Status;
        bool bShown;
    };
    // Status 1 and SIGTERM count as the dialog being closed, which needs no message; any other
    // failure here does. The signals are sent from the prelude, so the program ends before it
    // prints its reply.
    const FCase Cases[] = {
        {"cancelled", "", 1, false},
        {"closed from outside", "kill -TERM $$", 0, false},
        {"program error", "", 255, true},
        {"program crash", "kill -SEGV $$", 0, true},
    };
    for (const FCase& Case : Cases)
    {
        // The message list is shared by the whole process, so leftovers from earlier tests or
        // cases would spoil the count.
        FZVToolMessages::Get().Clear();
        Prelude(Case.Prelude);
        Reply("/data/a.obj\n", Case.Status);
        FString Folder;
        EXPECT_FALSE(Dialogs.SelectFolderDialog("Pick", "", Folder)) << Case.Name;
        const std::vector<std::string> Shown = ToolMessageTexts();
        EXPECT_EQ(Shown.size(), Case.bShown ? 1u : 0u) << Case.Name;
        if (Case.bShown && !Shown.empty())
        {
            EXPECT_NE(Shown.front().find("The file dialog could not be shown"), std::string::npos) << Shown.front();
            EXPECT_EQ(FZVToolMessages::Get().GetMessages().front().Level, EToolMessageLevel::UserError);
        }
    }
    FZVToolMessages::Get().Clear();
}

// Runs every test of the fixture once per name. The string is both the file name of the script and
// what IsZenity() compares with.
INSTANTIATE_TEST_SUITE_P(Programs, DesktopPlatformDialogTest, ::testing::Values("zenity", "kdialog"));

// Stands outside the fixture, whose SetUp() would install a working program, and so it prepares
// its own folder and environment.
TEST(DesktopPlatformDialogPrograms, WithoutEitherProgramEveryDialogFailsAndSaysWhy)
{
    char Template[] = "/tmp/qelmark-dialogs-XXXXXX";
    ASSERT_NE(::mkdtemp(Template), nullptr);
    const fs::path Root = Template;
    fs::create_directories(Root / "bin");
    // Neither an executable that is not a file nor a non-executable file counts as the program.
    fs::create_directories(Root / "bin" / "zenity");
    // Written without permission to execute, unlike the scripts that InstallFakeProgram() makes.
    WriteFile(Root / "bin" / "kdialog", "#!/bin/sh\nexit 0\n");
    FScopedEnvironment Path("PATH");
    FScopedEnvironment Display("DISPLAY");
    // The empty first entry and "relative" are not absolute folders; the search has to get past
    // them and find nothing usable in the last one either.
    Path.Set(":relative:" + (Root / "bin").string());
    Display.Set(":99");

    FZVDesktopPlatformAPI Dialogs;
    // Has to exist before the dialogs are called, because it receives only what is logged while it
    // is registered.
    FCapturedLog Log;
    FZVToolMessages::Get().Clear();
    std::vector<FString> Paths;
    int32 FilterIndex = 0;
    FString Saved;
    FString Folder;
    EXPECT_FALSE(Dialogs.OpenFileDialog("Open", "", "", ObjFilter, Paths, FilterIndex, 0));
    EXPECT_FALSE(Dialogs.SaveFileDialog("Save", "", "a", ObjFilter, Saved));
    EXPECT_FALSE(Dialogs.SelectFolderDialog("Pick", "", Folder));
    // Each of the three calls has to log the failure under its own name, so that the log tells
    // which dialog was asked for.
    for (const char* Method : {"OpenFileDialog", "SaveFileDialog", "SelectFolderDialog"})
    {
        EXPECT_NE(Log.Text.find(std::string("FZVDesktopPlatformAPI::") + Method
                                + " - no file dialog program found on PATH: install \"zenity\" or \"kdialog\""),
                  std::string::npos)
            << Log.Text;
    }
    // The user is told too, not only the log.
    ASSERT_FALSE(FZVToolMessages::Get().GetMessages().empty());
    EXPECT_EQ(FZVToolMessages::Get().GetMessages().back().Text,
              "No file dialog can be shown: install \"zenity\" or \"kdialog\"");
    EXPECT_EQ(FZVToolMessages::Get().GetMessages().back().Level, EToolMessageLevel::UserError);
    FZVToolMessages::Get().Clear();
    fs::remove_all(Root);
}

// Builds the argument lists directly, so no program is started and no display is needed.
TEST(DesktopPlatformDialogArguments, TheDialogIsAttachedToTheApplicationWindow)
{
    for (EZVDesktopDialogProgram Program : {EZVDesktopDialogProgram::Zenity, EZVDesktopDialogProgram::Kdialog})
    {
        FZVDesktopDialogRequest Request;
        Request.Kind = EZVDesktopDialogKind::SelectFolder;
        Request.Title = "Pick";
        // No window has been set in the request yet, and then the option has to be left out
        // altogether instead of being passed with an empty value.
        const std::vector<std::string> Unattached = BuildDesktopDialogArguments(Program, Request);
        EXPECT_TRUE(std::none_of(Unattached.begin(), Unattached.end(),
                                 [](const std::string& Argument) { return Argument.starts_with("--attach"); }));
        // The identifier is passed in decimal: 0x2A00005 is 42 * 1048576 + 5 = 44040197.
        Request.ParentWindowId = 0x2A00005;
        const std::vector<std::string> Attached = BuildDesktopDialogArguments(Program, Request);
        EXPECT_TRUE(Contains(Attached, "--attach=44040197")) << GetDesktopDialogProgramName(Program);
        // Still an option, before kdialog's positional arguments.
        const auto Separator = std::find(Attached.begin(), Attached.end(), "--");
        // Also holds for a list without "--", where the search gives the end. A missing --attach
        // would give the end as well and fail the comparison.
        EXPECT_LT(std::find(Attached.begin(), Attached.end(), "--attach=44040197"), Separator);
    }
}
