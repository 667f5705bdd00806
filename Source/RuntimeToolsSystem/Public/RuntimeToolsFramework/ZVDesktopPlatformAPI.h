#pragma once

// FZVDesktopPlatformAPI: the platform-services provider that shows real desktop file and folder
// dialogs. On Linux it runs "zenity" or, failing that, "kdialog" found on PATH, started directly with an
// argument vector (never through a shell), and reads the chosen path(s) from the program's output.
// Titles, folders, file names and filters are passed as single arguments, so no caller text can
// change what is run.
//
// The calls are synchronous, as the interface is: the game thread waits for the dialog program to
// exit, so the application window is not redrawn while a dialog is open. The dialog runs in its own
// process, so the desktop keeps it responsive meanwhile.
//
// Returned paths are absolute and use '/'. The dialog programs cannot report which filter the user
// picked, so OutFilterIndex is always 0. Without a desktop display ($DISPLAY or $WAYLAND_DISPLAY)
// every call returns false at once; without either program it logs why and returns false, which
// callers treat as a cancelled request. Game thread only; no state between calls.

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
        "*.*" nothing). */
    bool SaveFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
                        const FString& FileTypes, FString& OutFilename) override;
    /** True with a chosen folder in OutFolderName, without a trailing '/'. */
    bool SelectFolderDialog(const FString& DialogTitle, const FString& DefaultPath, FString& OutFolderName) override;
};
