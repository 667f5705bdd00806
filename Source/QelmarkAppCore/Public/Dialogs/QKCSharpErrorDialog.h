#pragma once

// UQKCSharpErrorDialog: "C# Runtime Error", shown when the in-process .NET runtime fails to start or
// to bind the mesh repair. It shows the error, whether a .NET 8 runtime is installed (and which), and
// offers the runtime's download page in the browser. Game thread only.

#include "Dialogs/QKAppDialog.h"

#include <optional>

namespace QK
{
/** The greatest installed .NET 8 runtime version under Root ("shared/Microsoft.NETCore.App/8.*"
    folders; greatest minor, then patch, the first of equals); nothing when Root is empty or holds none. */
std::optional<FString> FindDotNet8Runtime(const FString& Root);
/** The runtime root: $DOTNET_ROOT, else $ProgramFiles/dotnet, else empty. */
FString GetDotNetRoot();
} // namespace QK

class UQKCSharpErrorDialog : public UQKAppDialog
{
    OBJECT_BODY(UQKCSharpErrorDialog, UQKAppDialog)

    /** The host the runtime installer is downloaded from (a setting). */
    static FString DownloadHost;
    /** The installer's address: DownloadHost and the installer path of runtime 8.0.21. */
    static FString GetDownloadURL();

    /** Creates the hidden, closable, non-modal panel "C# Runtime Error". */
    void Initialize();
    /** Shows Text after re-checking the installed runtime. */
    void ShowError(const FString& Text);
    void CheckDotNetRuntime();

    const FString& GetErrorText() const { return ErrorText; }
    bool IsDotNetInstalled() const { return bDotNetInstalled; }
    const FString& GetDotNetVersion() const { return DotNetVersion; }

    void DrawContents() override;

private:
    FString ErrorText;
    bool bDotNetInstalled = false;
    FString DotNetVersion;
};
