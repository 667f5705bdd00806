#pragma once

// FQKMeshFileDropHandler: files dropped on the window whose extension names a mesh format the
// importer reads ("obj", "stl", "gltf", "glb", any case) are imported one after another through the
// scene's import entry, interactively; other files are ignored.

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

#include <functional>
#include <span>
#include <vector>

class FQKMeshFileDropHandler
{
public:
    /** Starts the import of one file (the scene's import entry by default). */
    using FImportFunction = std::function<void(const FString& Path, bool bInteractive)>;

    /** Follows the window's dropped-files event until destroyed. */
    explicit FQKMeshFileDropHandler(FImportFunction InImport = nullptr);
    ~FQKMeshFileDropHandler();
    FQKMeshFileDropHandler(const FQKMeshFileDropHandler&) = delete;
    FQKMeshFileDropHandler& operator=(const FQKMeshFileDropHandler&) = delete;

    /** Imports the mesh files among Paths in their order. */
    void HandleDroppedFiles(std::span<const FString> Paths);

    /** True when the text after the file name's last "." is a mesh extension, ignoring ASCII case. */
    static bool IsMeshFile(const FString& Path);

    /** The scene's import entry: ImportMeshFile of the scene subsystem's instance. */
    static void ImportThroughScene(const FString& Path, bool bInteractive);

private:
    FImportFunction Import;
    FDelegateHandle DropHandle;
};
