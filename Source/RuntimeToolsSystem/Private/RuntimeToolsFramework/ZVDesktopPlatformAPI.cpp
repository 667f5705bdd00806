#include "RuntimeToolsFramework/ZVDesktopPlatformAPI.h"

#include "ZVDesktopPlatformCommand.h"
#include "ZVDesktopPlatformProcess.h"

#include "Application/GlfwApplicationPlatform.h"
#include "Application/ModalLoop.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "Logging/Log.h"
#include "MeshScene/SceneMessageBox.h"
#include "Misc/Paths.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#define LOCTEXT_NAMESPACE "FZVDesktopPlatformAPI"

namespace
{
// Far more than any list of chosen paths; a program writing more is not answering a dialog.
constexpr size_t MaxDialogOutputBytes = 1u << 20;

struct FDialogProgram
{
    EZVDesktopDialogProgram Program;
    FString Path;
};

// A dialog needs a desktop to appear on, as a window needs a parent; without one nothing is shown.
bool HasDesktopDisplay()
{
    for (const char* Variable : {"DISPLAY", "WAYLAND_DISPLAY"})
    {
        const char* Value = std::getenv(Variable);
        if (Value && *Value)
        {
            return true;
        }
    }
    return false;
}

// A dialog that cannot appear must not look like a cancelled one: the user is told why.
void ShowOnScreen(const FText& Message)
{
    FZVToolMessages::Get().Post(Message, EToolMessageLevel::UserError);
}

std::optional<FDialogProgram> FindDialogProgram(const char* Caller)
{
    for (EZVDesktopDialogProgram Program : {EZVDesktopDialogProgram::Zenity, EZVDesktopDialogProgram::Kdialog})
    {
        FString Path = FindDesktopExecutableOnPath(GetDesktopDialogProgramName(Program));
        if (!Path.IsEmpty())
        {
            return FDialogProgram{Program, std::move(Path)};
        }
    }
    UE_LOG(LogTemp, Warning,
           "FZVDesktopPlatformAPI::%s - no file dialog program found on PATH: install \"zenity\" or \"kdialog\"",
           Caller);
    ShowOnScreen(LOCTEXT("NoDialogProgram", "No file dialog can be shown: install \"zenity\" or \"kdialog\""));
    return std::nullopt;
}

// The default folder as an absolute path, or empty when none is given or it is not an existing folder.
FString ResolveStartFolder(const FString& DefaultPath)
{
    if (DefaultPath.IsEmpty())
    {
        return FString();
    }
    FString Folder = FPaths::ConvertRelativePathToFull(DefaultPath);
    FPaths::NormalizeDirectoryName(Folder);
    return FPaths::DirectoryExists(Folder) ? Folder : FString();
}

// The application window, which the dialog is attached to; 0 without one.
uint64 ParentWindowId()
{
    const FGlfwApplicationPlatform* Window = FGlfwApplicationPlatform::GetActive();
    return Window ? Window->GetNativeWindowId() : 0;
}

std::atomic<int64> FramesWhileDialogsOpen{0};

// The window keeps drawing while the dialog is open; the scene takes no input meanwhile. Without a
// window (or inside another modal interaction) there is nothing to draw and the wait only polls.
void WaitForDialog(const std::function<bool()>& IsDialogClosed)
{
    const auto CountingFrames = [&IsDialogClosed]
    {
        FramesWhileDialogsOpen.fetch_add(1, std::memory_order_relaxed);
        return IsDialogClosed();
    };
    if (!RunModalLoop(CountingFrames, {}))
    {
        WaitForDesktopProcessBySleeping(IsDialogClosed);
    }
}

// Shows the dialog and returns the chosen paths; empty when cancelled or when it could not be shown.
std::vector<FString> RunDialog(const FZVDesktopDialogRequest& Request, const char* Caller)
{
    if (!HasDesktopDisplay())
    {
        return {};
    }
    const std::optional<FDialogProgram> Program = FindDialogProgram(Caller);
    if (!Program)
    {
        return {};
    }
    FZVDesktopDialogRequest Attached = Request;
    Attached.ParentWindowId = ParentWindowId();
    const FZVDesktopProcessResult Result = RunDesktopProcess(
        Program->Path, BuildDesktopDialogArguments(Program->Program, Attached), MaxDialogOutputBytes, WaitForDialog);
    if (!Result.bStarted)
    {
        UE_LOG(LogTemp, Warning, "FZVDesktopPlatformAPI::%s - could not start \"%s\": %s", Caller, *Program->Path,
               std::strerror(Result.SpawnError));
        ShowOnScreen(FText::Format(LOCTEXT("DialogProgramNotStarted", "The file dialog program \"{0}\" could not be started: {1}"),
                                   FText::FromString(Program->Path), FText::FromString(std::strerror(Result.SpawnError))));
        return {};
    }
    // Both programs answer 0 when confirmed and 1 when cancelled; a dialog closed from outside
    // (terminated, interrupted, its session gone) is cancelled too; anything else is a failure.
    const bool bClosedFromOutside = Result.Signal == SIGTERM || Result.Signal == SIGINT || Result.Signal == SIGHUP;
    if (Result.ExitCode != 0 && Result.ExitCode != 1 && !bClosedFromOutside)
    {
        const FString Ending = Result.Signal != 0 ? FString::Printf("signal %d", Result.Signal)
                                                  : FString::Printf("code %d", Result.ExitCode);
        UE_LOG(LogTemp, Warning, "FZVDesktopPlatformAPI::%s - \"%s\" failed, ended with %s", Caller, *Program->Path,
               *Ending);
        ShowOnScreen(FText::Format(LOCTEXT("DialogProgramFailed", "The file dialog could not be shown (\"{0}\" ended with {1})"),
                                   FText::FromString(Program->Path), FText::FromString(Ending)));
        return {};
    }
    if (Result.ExitCode != 0 || Result.bOutputTruncated)
    {
        return {};
    }
    const bool bMultiple = Request.Kind == EZVDesktopDialogKind::OpenFile && Request.bMultipleFiles;
    return ParseDesktopDialogOutput(Result.Output, bMultiple);
}

// Yes when nothing is at Path; otherwise the user's answer to replacing it.
EZVSceneMessageReply AskToReplaceIfExists(const FString& Path)
{
    std::error_code Error;
    if (!std::filesystem::exists(std::filesystem::path(static_cast<const std::string&>(Path)), Error))
    {
        return EZVSceneMessageReply::Yes;
    }
    return ShowSceneMessageBox(
        EZVSceneMessageButtons::YesNoCancel,
        FText::Format(LOCTEXT("ReplaceExistingFile", "A file named \"{0}\" already exists in {1}. Do you want to replace it?"),
                      FText::FromString(FPaths::GetCleanFilename(Path)), FText::FromString(FPaths::GetPath(Path))));
}

// The chosen save path with the chosen filter's extension when the name has none.
FString WithFilterExtension(const FString& Path, const std::vector<FZVDesktopDialogFilter>& Filters, int32 FilterIndex)
{
    const FString Extension = GetDesktopDialogFilterExtension(Filters, FilterIndex);
    if (Extension.IsEmpty() || !FPaths::GetExtension(FPaths::GetCleanFilename(Path)).IsEmpty())
    {
        return Path;
    }
    return Path + Extension;
}
}

bool FZVDesktopPlatformAPI::OpenFileDialog(const FString& DialogTitle, const FString& DefaultPath,
                                           const FString& DefaultFile, const FString& FileTypes,
                                           std::vector<FString>& OutFilenames, int32& OutFilterIndex, uint32 Flags)
{
    (void)DefaultFile;  // an open dialog proposes no name
    FZVDesktopDialogRequest Request;
    Request.Kind = EZVDesktopDialogKind::OpenFile;
    Request.Title = DialogTitle;
    Request.StartFolder = ResolveStartFolder(DefaultPath);
    Request.Filters = ParseDesktopDialogFilters(FileTypes);
    Request.bMultipleFiles = (Flags & 0xFFu) != 0;

    std::vector<FString> Chosen = RunDialog(Request, "OpenFileDialog");
    if (Chosen.empty())
    {
        return false;
    }
    OutFilterIndex = 0;  // neither program reports the filter the user picked
    OutFilenames.insert(OutFilenames.end(), std::make_move_iterator(Chosen.begin()),
                        std::make_move_iterator(Chosen.end()));
    return true;
}

bool FZVDesktopPlatformAPI::SaveFileDialog(const FString& DialogTitle, const FString& DefaultPath,
                                           const FString& DefaultFile, const FString& FileTypes, FString& OutFilename)
{
    FZVDesktopDialogRequest Request;
    Request.Kind = EZVDesktopDialogKind::SaveFile;
    Request.Title = DialogTitle;
    Request.StartFolder = ResolveStartFolder(DefaultPath);
    Request.DefaultFileName = FPaths::GetCleanFilename(DefaultFile);
    Request.Filters = ParseDesktopDialogFilters(FileTypes);

    for (;;)
    {
        const std::vector<FString> Chosen = RunDialog(Request, "SaveFileDialog");
        if (Chosen.empty())
        {
            return false;
        }
        const FString Path = WithFilterExtension(Chosen.front(), Request.Filters, 0);
        // The program asked before replacing the name it returned, never one with the extension added.
        const EZVSceneMessageReply Reply = Path == Chosen.front() ? EZVSceneMessageReply::Yes : AskToReplaceIfExists(Path);
        if (Reply == EZVSceneMessageReply::Yes)
        {
            OutFilename = Path;
            return true;
        }
        if (Reply != EZVSceneMessageReply::No)
        {
            return false;
        }
        // "No" goes back to the dialog, where the user left it.
        Request.StartFolder = FPaths::GetPath(Path);
        Request.DefaultFileName = FPaths::GetCleanFilename(Path);
    }
}

bool FZVDesktopPlatformAPI::SelectFolderDialog(const FString& DialogTitle, const FString& DefaultPath,
                                               FString& OutFolderName)
{
    FZVDesktopDialogRequest Request;
    Request.Kind = EZVDesktopDialogKind::SelectFolder;
    Request.Title = DialogTitle;
    Request.StartFolder = ResolveStartFolder(DefaultPath);

    const std::vector<FString> Chosen = RunDialog(Request, "SelectFolderDialog");
    if (Chosen.empty())
    {
        return false;
    }
    FString Folder = Chosen.front();
    while (Folder.size() > 1 && Folder.back() == '/')
    {
        Folder.pop_back();
    }
    OutFolderName = std::move(Folder);
    return true;
}


int64 FZVDesktopPlatformAPI::GetFramesDrawnWhileDialogsOpen()
{
    return FramesWhileDialogsOpen.load(std::memory_order_relaxed);
}

#undef LOCTEXT_NAMESPACE
