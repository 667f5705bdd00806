// Grid objects and the import entry of the scene subsystem.

#include "MeshScene/ZVSceneSubsystem.h"

#include "MeshScene/ModelGridSO.h"
#include "MeshScene/SceneMessageBox.h"
#include "RuntimeToolsFramework/PendingMeshImport.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"

#include <filesystem>
#include <system_error>

#define LOCTEXT_NAMESPACE "UZVSceneSubsystem"

UModelGridSO* UZVSceneSubsystem::CreateModelGridSO(const std::function<void(UModelGridSO*)>& Initializer, int32 RequestedID)
{
    UModelGridSO* Object = NewObject<UModelGridSO>(this);
    Object->CreateGridActor(TargetWorld.Get());
    Object->SetAllMaterials(StandardModelGridMaterial.Get());
    if (Initializer)
    {
        Initializer(Object);
    }
    MakeNameUnique(Object);
    AssignObjectID(Object, RequestedID);
    SceneObjects.push_back(Object);
    AppendAddRecordAndNotify(Object);
    return Object;
}

void UZVSceneSubsystem::ImportMeshFile(const FString& File, bool bInteractive)
{
    std::error_code Error;
    // A folder is no mesh file, though it exists.
    if (!std::filesystem::is_regular_file(std::filesystem::path(std::string(File)), Error))
    {
        ShowSceneMessageBox(EZVSceneMessageButtons::Ok,
                            FText::Format(LOCTEXT("MeshDoesNotExistError", "Mesh file {0} does not exist"), FText::FromString(File)));
        return;
    }
    PendingImportFilePath = File;
    bPendingImportNonInteractive = !bInteractive;
    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    if (!Tools || !Tools->BeginToolByName("Import Mesh"))
    {
        // A request no tool took must not be picked up by a later, unrelated start of the tool.
        PendingImportFilePath.clear();
        bPendingImportNonInteractive = false;
    }
}

#undef LOCTEXT_NAMESPACE
