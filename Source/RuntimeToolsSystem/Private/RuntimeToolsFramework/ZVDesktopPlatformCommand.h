#pragma once

// The argument vectors of the desktop dialog programs and the reading of their answers. Every piece
// of caller text becomes exactly one argument (or one "--name=value" argument), so titles, folders
// and names reach the program untouched whatever characters they hold.

#include "ZVDesktopPlatformFilters.h"

#include <string>
#include <string_view>
#include <vector>

enum class EZVDesktopDialogProgram : uint8
{
    Zenity,
    Kdialog,
};

enum class EZVDesktopDialogKind : uint8
{
    OpenFile,
    SaveFile,
    SelectFolder,
};

struct FZVDesktopDialogRequest
{
    EZVDesktopDialogKind Kind = EZVDesktopDialogKind::OpenFile;
    FString Title;
    /** Absolute folder the dialog starts in; empty leaves the program's own choice. */
    FString StartFolder;
    /** Name without folder proposed by a save dialog; empty for none. */
    FString DefaultFileName;
    std::vector<FZVDesktopDialogFilter> Filters;
    bool bMultipleFiles = false;
    /** X window id of the window the dialog belongs to; 0 for none. */
    uint64 ParentWindowId = 0;
};

/** The program's file name as looked up on PATH ("zenity", "kdialog"). */
const char* GetDesktopDialogProgramName(EZVDesktopDialogProgram Program);

/** The arguments after the program name that show Request with Program. */
std::vector<std::string> BuildDesktopDialogArguments(EZVDesktopDialogProgram Program,
                                                     const FZVDesktopDialogRequest& Request);

/** The chosen paths in a confirmed dialog's output: one per line, each kept exactly as printed; lines
    that are empty or not absolute paths are skipped. Only the first path counts unless bMultiple. */
std::vector<FString> ParseDesktopDialogOutput(std::string_view Output, bool bMultiple);
