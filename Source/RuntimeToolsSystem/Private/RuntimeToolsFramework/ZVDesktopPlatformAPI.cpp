#include "RuntimeToolsFramework/ZVDesktopPlatformAPI.h"

#include "ZVDesktopPlatformCommand.h"
#include "ZVDesktopPlatformProcess.h"

#include "Logging/Log.h"
#include "Misc/Paths.h"

#include <cstdlib>
#include <cstring>
#include <optional>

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
    const FZVDesktopProcessResult Result = RunDesktopProcess(
        Program->Path, BuildDesktopDialogArguments(Program->Program, Request), MaxDialogOutputBytes);
    if (!Result.bStarted)
    {
        UE_LOG(LogTemp, Warning, "FZVDesktopPlatformAPI::%s - could not start \"%s\": %s", Caller, *Program->Path,
               std::strerror(Result.SpawnError));
        return {};
    }
    if (Result.ExitCode != 0 || Result.bOutputTruncated)
    {
        return {};
    }
    const bool bMultiple = Request.Kind == EZVDesktopDialogKind::OpenFile && Request.bMultipleFiles;
    return ParseDesktopDialogOutput(Result.Output, bMultiple);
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

    const std::vector<FString> Chosen = RunDialog(Request, "SaveFileDialog");
    if (Chosen.empty())
    {
        return false;
    }
    OutFilename = WithFilterExtension(Chosen.front(), Request.Filters, 0);
    return true;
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
