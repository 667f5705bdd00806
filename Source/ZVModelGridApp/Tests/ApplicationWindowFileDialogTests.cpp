// A real file dialog over the application window under Xvfb: zenity (installed with the other
// packages) opens attached to the window, the window keeps drawing while it is open, and closing it
// from outside reads as a cancel.
#include "WindowTestApplication.h"
#include "XvfbDisplay.h"

#include "ModelGridAppUserSettings.h"
#include "ToolsFrameworkDemoGameModeBase.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"
#include "ZVInterfaceFont.h"

#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/ZVDesktopPlatformAPI.h"
#include "ZVPlatformSubsystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

bool IsOnPath(const std::string& Name)
{
    std::stringstream Path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string Folder; std::getline(Path, Folder, ':');)
    {
        if (!Folder.empty() && ::access((fs::path(Folder) / Name).c_str(), X_OK) == 0)
        {
            return true;
        }
    }
    return false;
}

struct FChildProcess
{
    pid_t Pid = 0;
    std::vector<std::string> Arguments;
};

// The text of a file under /proc; empty when its process ended meanwhile (the stream would throw).
std::string ReadProcFile(const fs::path& Path)
{
    std::string Text;
    const int File = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (File < 0)
    {
        return Text;
    }
    char Buffer[4096];
    for (ssize_t Read; (Read = ::read(File, Buffer, sizeof(Buffer))) > 0;)
    {
        Text.append(Buffer, size_t(Read));
    }
    ::close(File);
    return Text;
}

// A child of this process running Name, with its arguments; Pid 0 when there is none.
FChildProcess FindChild(const std::string& Name)
{
    for (const fs::directory_entry& Entry : fs::directory_iterator("/proc"))
    {
        const std::string Id = Entry.path().filename().string();
        if (Id.find_first_not_of("0123456789") != std::string::npos)
        {
            continue;
        }
        const std::string Stat = ReadProcFile(Entry.path() / "stat");
        const size_t Open = Stat.find('('), Close = Stat.rfind(')');
        if (Open == std::string::npos || Close == std::string::npos || Stat.substr(Open + 1, Close - Open - 1) != Name)
        {
            continue;
        }
        std::istringstream Rest(Stat.substr(Close + 2));
        std::string State;
        pid_t Parent = 0;
        Rest >> State >> Parent;
        if (Parent != ::getpid())
        {
            continue;
        }
        FChildProcess Child;
        Child.Pid = pid_t(std::stol(Id));
        std::istringstream CommandLine(ReadProcFile(Entry.path() / "cmdline"));
        for (std::string Argument; std::getline(CommandLine, Argument, '\0');)
        {
            Child.Arguments.push_back(Argument);
        }
        return Child;
    }
    return {};
}

} // namespace

TEST(ApplicationWindowFileDialog, ZenityOpensOnTheWindowWhichKeepsDrawingUntilTheDialogIsClosed)
{
    // The set-up installs zenity; without it every Open, Save As, Import and Export would fail.
    ASSERT_TRUE(IsOnPath("zenity")) << "zenity is missing: scripts/debian-packages.txt installs it";
    FXvfbDisplay Display;
    if (!Display.Start())
    {
        GTEST_SKIP() << "No Xvfb binary or display";
    }
    const FWindowTestUserFolders Folders("dialog");
    const fs::path& Root = Folders.Root();
    setenv("GSETTINGS_BACKEND", "memory", 1);  // no session bus under Xvfb

    std::unique_ptr<FEngineApplication> App = StartWindowApplication();
    ASSERT_NE(App, nullptr);
    App->RunFrames(3);
    FZVToolMessages::Get().Clear();
    const uint64 WindowId = FGlfwApplicationPlatform::GetActive()->GetNativeWindowId();
    ASSERT_NE(WindowId, 0u);

    // The watcher closes the dialog once the window has drawn a good number of frames beside it.
    constexpr int64 FramesBeforeClosing = 30;
    std::atomic<bool> bClosed = false;
    FChildProcess Seen;
    int64 FramesWhenSeen = 0;
    std::thread Watcher([&] {
        const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < GiveUp)
        {
            if (Seen.Pid == 0)
            {
                // Mid-exec a child already has its new name but no command line yet: look again.
                FChildProcess Child = FindChild("zenity");
                if (!Child.Arguments.empty())
                {
                    Seen = std::move(Child);
                    FramesWhenSeen = FZVDesktopPlatformAPI::GetFramesDrawnWhileDialogsOpen();
                }
            }
            else if (FZVDesktopPlatformAPI::GetFramesDrawnWhileDialogsOpen() - FramesWhenSeen >= FramesBeforeClosing)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (Seen.Pid > 0)
        {
            ::kill(Seen.Pid, SIGTERM);
            bClosed = true;
        }
    });

    const int64 FramesBefore = FZVDesktopPlatformAPI::GetFramesDrawnWhileDialogsOpen();
    std::vector<FString> Files;
    int32 FilterIndex = 0;
    const bool bChosen = GetActivePlatformAPI()->OpenFileDialog("Select File to Import", Root.string(), "",
                                                                "OBJ File (*.obj)|*.obj", Files, FilterIndex, 0);
    Watcher.join();

    ASSERT_TRUE(bClosed) << "no zenity dialog appeared";
    EXPECT_FALSE(bChosen);
    EXPECT_TRUE(Files.empty());
    EXPECT_GE(FZVDesktopPlatformAPI::GetFramesDrawnWhileDialogsOpen() - FramesBefore, FramesBeforeClosing)
        << "the window stopped drawing while the dialog was open";
    const std::string Attach = "--attach=" + std::to_string(WindowId);
    EXPECT_NE(std::find(Seen.Arguments.begin(), Seen.Arguments.end(), Attach), Seen.Arguments.end())
        << "the dialog belongs to the application window";
    EXPECT_NE(std::find(Seen.Arguments.begin(), Seen.Arguments.end(), "--file-filter=OBJ File (*.obj) | *.obj *.OBJ"),
              Seen.Arguments.end());
    EXPECT_TRUE(FZVToolMessages::Get().GetMessages().empty()) << "a dialog closed from outside is a cancel";

    // The application goes on as before.
    const int64 Frame = App->GetFrameNumber();
    App->RunFrames(2);
    EXPECT_EQ(App->GetFrameNumber(), Frame + 2);
    App->Shutdown();
}
