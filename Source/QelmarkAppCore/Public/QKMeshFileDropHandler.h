#pragma once

// FQKMeshFileDropHandler: files dropped on the window whose extension names a mesh format the
// importer reads ("obj", "stl", "gltf", "glb", any case) are imported one after another through the
// scene's import entry, interactively; other files are ignored. Each interactive import runs in the
// import tool, and starting the next one would end the current one, so the files of a drop wait in
// a queue: the first starts at once, each further one once the import before it has ended (Pump).

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

#include <deque>
#include <functional>
#include <span>
#include <vector>

class FQKMeshFileDropHandler
{
public:
    /** Starts the import of one file (the scene's import entry by default). */
    using FImportFunction = std::function<void(const FString& Path, bool bInteractive)>;

    /** True while an import started earlier still runs. */
    using FBusyFunction = std::function<bool()>;

    /** Follows the window's dropped-files event until destroyed. Without InImport the scene's import
        entry is used, busy while the tools framework runs a tool; with InImport and no InIsBusy every
        file is imported at once. */
    explicit FQKMeshFileDropHandler(FImportFunction InImport = nullptr, FBusyFunction InIsBusy = nullptr);
    ~FQKMeshFileDropHandler();
    FQKMeshFileDropHandler(const FQKMeshFileDropHandler&) = delete;
    FQKMeshFileDropHandler& operator=(const FQKMeshFileDropHandler&) = delete;

    /** Queues the mesh files among Paths in their order and starts the first when nothing is busy. */
    void HandleDroppedFiles(std::span<const FString> Paths);
    /** Starts the next queued import when the one before has ended (the application's tick calls it). */
    void Pump();
    size_t GetPendingCount() const { return PendingDropFiles.size(); }

    /** True when the text after the file name's last "." is a mesh extension, ignoring ASCII case. */
    static bool IsMeshFile(const FString& Path);

    /** The scene's import entry: ImportMeshFile of the scene subsystem's instance. */
    static void ImportThroughScene(const FString& Path, bool bInteractive);

private:
    FImportFunction Import;
    FBusyFunction IsBusy;
    std::deque<FString> PendingDropFiles;
    FDelegateHandle DropHandle;
};
