#include "ZVDesktopPlatformCommand.h"

#include "Misc/Paths.h"

namespace
{
// The folder with a trailing '/', which both programs read as "start inside this folder".
FString FolderArgument(const FString& Folder)
{
    return Folder.EndsWith("/") ? Folder : Folder + "/";
}

// Start location of a save dialog: the folder and the proposed name, or whichever of them exists.
FString SaveLocation(const FZVDesktopDialogRequest& Request)
{
    if (Request.StartFolder.IsEmpty())
    {
        return Request.DefaultFileName;
    }
    return FolderArgument(Request.StartFolder) + Request.DefaultFileName;
}

FString StartLocation(const FZVDesktopDialogRequest& Request)
{
    if (Request.Kind == EZVDesktopDialogKind::SaveFile)
    {
        return SaveLocation(Request);
    }
    return Request.StartFolder.IsEmpty() ? FString() : FolderArgument(Request.StartFolder);
}

// zenity's "NAME | PATTERN PATTERN" form.
FString ZenityFilter(const FZVDesktopDialogFilter& Filter)
{
    return Filter.Description + " | " + FString::Join(GetDesktopDialogPatternsInBothCases(Filter), " ");
}

// kdialog's filter list: "PATTERN PATTERN|NAME" entries, one per line.
FString KdialogFilters(const std::vector<FZVDesktopDialogFilter>& Filters)
{
    std::vector<FString> Entries;
    Entries.reserve(Filters.size());
    for (const FZVDesktopDialogFilter& Filter : Filters)
    {
        Entries.push_back(FString::Join(GetDesktopDialogPatternsInBothCases(Filter), " ") + "|" + Filter.Description);
    }
    return FString::Join(Entries, "\n");
}

// Both programs take the parent's X window id as "--attach": the dialog then stays above the window
// and belongs to it.
void AddParentWindow(const FZVDesktopDialogRequest& Request, std::vector<std::string>& Arguments)
{
    if (Request.ParentWindowId != 0)
    {
        Arguments.push_back("--attach=" + std::to_string(Request.ParentWindowId));
    }
}

std::vector<std::string> ZenityArguments(const FZVDesktopDialogRequest& Request)
{
    std::vector<std::string> Arguments = {"--file-selection"};
    if (!Request.Title.IsEmpty())
    {
        Arguments.push_back("--title=" + Request.Title);
    }
    AddParentWindow(Request, Arguments);
    switch (Request.Kind)
    {
    case EZVDesktopDialogKind::OpenFile:
        if (Request.bMultipleFiles)
        {
            Arguments.push_back("--multiple");
            Arguments.push_back("--separator=\n");
        }
        break;
    case EZVDesktopDialogKind::SaveFile:
        Arguments.push_back("--save");
        Arguments.push_back("--confirm-overwrite");
        break;
    case EZVDesktopDialogKind::SelectFolder:
        Arguments.push_back("--directory");
        break;
    }
    const FString Start = StartLocation(Request);
    if (!Start.IsEmpty())
    {
        Arguments.push_back("--filename=" + Start);
    }
    if (Request.Kind != EZVDesktopDialogKind::SelectFolder)
    {
        for (const FZVDesktopDialogFilter& Filter : Request.Filters)
        {
            Arguments.push_back("--file-filter=" + ZenityFilter(Filter));
        }
    }
    return Arguments;
}

std::vector<std::string> KdialogArguments(const FZVDesktopDialogRequest& Request)
{
    std::vector<std::string> Arguments;
    if (!Request.Title.IsEmpty())
    {
        Arguments.push_back("--title=" + Request.Title);
    }
    AddParentWindow(Request, Arguments);
    switch (Request.Kind)
    {
    case EZVDesktopDialogKind::OpenFile:
        Arguments.push_back("--getopenfilename");
        if (Request.bMultipleFiles)
        {
            Arguments.push_back("--multiple");
            Arguments.push_back("--separate-output");
        }
        break;
    case EZVDesktopDialogKind::SaveFile:
        Arguments.push_back("--getsavefilename");
        break;
    case EZVDesktopDialogKind::SelectFolder:
        Arguments.push_back("--getexistingdirectory");
        break;
    }
    // Start location and filter are positional; "--" keeps a value beginning with '-' from reading as an option.
    Arguments.push_back("--");
    Arguments.push_back(StartLocation(Request));
    if (Request.Kind != EZVDesktopDialogKind::SelectFolder && !Request.Filters.empty())
    {
        Arguments.push_back(KdialogFilters(Request.Filters));
    }
    return Arguments;
}
}

const char* GetDesktopDialogProgramName(EZVDesktopDialogProgram Program)
{
    return Program == EZVDesktopDialogProgram::Zenity ? "zenity" : "kdialog";
}

std::vector<std::string> BuildDesktopDialogArguments(EZVDesktopDialogProgram Program,
                                                     const FZVDesktopDialogRequest& Request)
{
    return Program == EZVDesktopDialogProgram::Zenity ? ZenityArguments(Request) : KdialogArguments(Request);
}

std::vector<FString> ParseDesktopDialogOutput(std::string_view Output, bool bMultiple)
{
    std::vector<FString> Paths;
    while (!Output.empty())
    {
        const size_t LineEnd = Output.find('\n');
        std::string_view Line = Output.substr(0, LineEnd);
        Output = LineEnd == std::string_view::npos ? std::string_view() : Output.substr(LineEnd + 1);
        if (!Line.empty() && Line.back() == '\r')
        {
            Line.remove_suffix(1);
        }
        if (Line.empty() || FPaths::IsRelative(Line))
        {
            continue;
        }
        // Taken as printed: on Linux a '\\' is part of a file name, not a separator to rewrite.
        Paths.emplace_back(Line);
        if (!bMultiple)
        {
            break;
        }
    }
    return Paths;
}
