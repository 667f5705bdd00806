#pragma once

// FZVDesktopPlatformAPI: the platform-services provider that shows real desktop file and folder
// dialogs. On Linux it runs "zenity" or, failing that, "kdialog" found on PATH, started directly with an
// argument vector (never through a shell), and reads the chosen path(s) from the program's output.
// Titles, folders, file names and filters are passed as single arguments, so no caller text can
// change what is run.
//
// The calls return when the dialog closes, as the interface asks, but the game thread does not
// block meanwhile: the dialog program's output and exit are polled while the application keeps
// drawing its window, which takes no input until the dialog is closed. The dialog is attached to the
// application window (the programs' "--attach" with its X window id).
//
// Returned paths are absolute and use '/'. The dialog programs cannot report which filter the user
// picked, so OutFilterIndex is always 0. Patterns are given in both letter cases, so "*.obj" also
// lists BUNNY.OBJ. Without a desktop display ($DISPLAY or $WAYLAND_DISPLAY) every call returns false
// at once; when neither program can be run, or the program fails, the user is told on screen and
// the call returns false, which callers treat as a cancelled request. Game thread only; no state
// between calls.

#include "ZVPlatformAPI.h"

class FZVDesktopPlatformAPI : public IZVPlatformAPI
{
public:
    /** True with at least one chosen file, appended to OutFilenames in the dialog's order. Several files
        may be chosen when the low byte of Flags is not zero. */
    bool OpenFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
                        const FString& FileTypes, std::vector<FString>& OutFilenames, int32& OutFilterIndex,
                        uint32 Flags) override;
    /** True with a chosen path in OutFilename. The dialog proposes DefaultFile's name (without its folder);
        a chosen name without an extension gets the first filter's first extension ("*.obj" gives ".obj",
        "*.*" nothing). The program asks before replacing the name it returns; when the extension was
        added and that file exists, a scene message box asks: Yes takes it, No shows the dialog again,
        Cancel chooses nothing. */
    bool SaveFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
                        const FString& FileTypes, FString& OutFilename) override;
    /** True with a chosen folder in OutFolderName, without a trailing '/'. */
    bool SelectFolderDialog(const FString& DialogTitle, const FString& DefaultPath, FString& OutFolderName) override;

    /** How many window frames were drawn while dialogs were open, since the start; readable from any
        thread (a watcher sees that the window kept drawing). */
    static int64 GetFramesDrawnWhileDialogsOpen();
};
