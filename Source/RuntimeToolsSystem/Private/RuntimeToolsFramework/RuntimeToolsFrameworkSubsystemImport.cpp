/*
 * Loads a mesh file into a temporary mesh object and has the scene build a dynamic mesh object
 * from it, returning that object, or null when the scene, the target world or the file is not
 * available.
 */
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"

#include "GeneratedMesh.h"
#include "Logging/Log.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Misc/Paths.h"

#include <cctype>
#include <filesystem>

// ---- Import ------------------------------------------------------------------------------------------

namespace
{
bool IsAbsolutePath(const FString& Path)
{
    // A drive letter with a colon is enough, so C:a.obj counts as absolute. The cast is needed
    // because std::isalpha is undefined for negative char values.
    return (!Path.empty() && Path[0] == '/') || Path.rfind("\\\\", 0) == 0 ||
           (Path.size() >= 2 && std::isalpha(static_cast<unsigned char>(Path[0])) && Path[1] == ':');
}
}

UDynamicMeshSO* URuntimeToolsFrameworkSubsystem::ImportMeshSceneObject(const FString& Path, bool bFlipOrientation)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene || !TargetWorld)
    {
        UE_LOG(LogTemp, Warning, "URuntimeToolsFrameworkSubsystem::ImportMeshSceneObject - Tools Context is not initialized!");
        return nullptr;
    }
    std::error_code Ignored;
    FString UsePath = Path;
    // A path that exists as given, also relative to the working directory, wins over the content
    // directory. With the error_code overload a failed query reads as not existing instead of
    // throwing.
    if (!std::filesystem::exists(std::filesystem::path(UsePath.c_str()), Ignored) && !IsAbsolutePath(UsePath))
    {
        UsePath = FPaths::ProjectContentDir() + Path;
    }
    UGeneratedMesh* Imported = NewObject<UGeneratedMesh>(GetTransientPackage());
    // A file that cannot be read is reported to the caller; no stand-in object enters the scene.
    if (!Imported->ReadMeshFromFile(UsePath, bFlipOrientation))
    {
        UE_LOG(LogTemp, Warning, "URuntimeToolsFrameworkSubsystem::ImportMeshSceneObject - Could not read mesh file %s",
               UsePath.c_str());
        Imported->MarkAsGarbage();
        return nullptr;
    }
    UWorld* World = TargetWorld;
    // The callback has to read Imported before this call returns, since the temporary is marked as
    // garbage right after.
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO(
        [World, Imported](UDynamicMeshSO* NewObject) { NewObject->InitializeFromMesh(World, Imported->GetMesh()); });
    Imported->MarkAsGarbage();
    return Object;
}
