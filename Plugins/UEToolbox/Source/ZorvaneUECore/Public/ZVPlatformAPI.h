#pragma once

// Platform-services providers: every file and folder dialog of the application is asked of the
// provider on top of the UZVPlatformSubsystem stack. File types use the desktop-dialog filter syntax:
// description and pattern list pairs separated by "|", patterns separated by ";", e.g.
// "Qelmark Scene File (*.qmk)|*.qmk". Callers read the out-parameters only after a true result.

#include "Containers/String.h"

#include <vector>

class IZVPlatformAPI
{
public:
    virtual ~IZVPlatformAPI() = default;

    /** True when the user chose at least one file: OutFilenames holds the paths, OutFilterIndex the
        chosen filter. Flags go to the desktop dialog (0: one file). */
    virtual bool OpenFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
                                const FString& FileTypes, std::vector<FString>& OutFilenames, int32& OutFilterIndex,
                                uint32 Flags) = 0;
    /** True when a path was chosen, written to OutFilename. */
    virtual bool SaveFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
                                const FString& FileTypes, FString& OutFilename) = 0;
    /** True when a folder was chosen, written to OutFolderName. */
    virtual bool SelectFolderDialog(const FString& DialogTitle, const FString& DefaultPath, FString& OutFolderName) = 0;
};

/** The provider at the bottom of the stack: refuses every request and leaves the out-parameters alone. */
class FZVDefaultPlatformAPI : public IZVPlatformAPI
{
public:
    bool OpenFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
                        const FString& FileTypes, std::vector<FString>& OutFilenames, int32& OutFilterIndex,
                        uint32 Flags) override;
    bool SaveFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
                        const FString& FileTypes, FString& OutFilename) override;
    bool SelectFolderDialog(const FString& DialogTitle, const FString& DefaultPath, FString& OutFolderName) override;
};
