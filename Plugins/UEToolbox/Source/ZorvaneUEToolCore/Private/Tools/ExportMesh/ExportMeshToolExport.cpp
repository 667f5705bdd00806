// The export actions of UZVExportMeshesTool: dialogs, mesh preparation, naming and writing.
#include "Tools/ExportMesh/ExportMeshTool.h"

#include "Components/PrimitiveComponent.h"
#include "DynamicMesh/DynamicMeshEditor.h"
#include "GameFramework/Actor.h"
#include "InteractiveToolManager.h"
#include "MeshTransforms.h"
#include "Misc/Paths.h"
#include "ModelingToolTargetUtil.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "Tools/ExportMeshFiles.h"
#include "ZVPersistentUEToolSettings.h"
#include "ZVPlatformSubsystem.h"
#include "ZVToolSubsystem.h"
#include "ZorvaneCore/PolyMesh.h"
#include "ZorvaneCore/ResultMessages.h"
#include "ZorvaneIO/OBJWriter.h"

#define LOCTEXT_NAMESPACE "UZVExportMeshesTool"

using UE::Geometry::FDynamicMesh3;

namespace
{
void AddError(ZV::ResultMessages& Messages, const FString& Text)
{
    // Code 0 is also one of the codes HasFaceConversionRecord looks for, but that check runs on a
    // separate list, so errors added here do not trigger its warning.
    Messages.AddMessage(0, ZV::ResultMessage::Error, Text.c_str());
}

/** The target's actor and component, or nulls when it lacks either; such a target does not count. */
struct FTargetObjects
{
    AActor* Actor = nullptr;
    UPrimitiveComponent* Component = nullptr;

    explicit FTargetObjects(UToolTarget* Target)
    {
        // A target without this interface leaves both pointers null, and Counts() then rejects it.
        if (const auto* Backed = Cast<IPrimitiveComponentBackedTarget>(Target))
        {
            Actor = Backed->GetOwnerActor();
            Component = Backed->GetOwnerComponent();
        }
    }
    bool Counts() const { return Actor && Component; }
};
} // namespace

// ---- Actions ------------------------------------------------------------------------------------

void UZVExportMeshesTool::ExportToFolder()
{
    ZV::ResultMessages Messages;
    const FString StartFolder = UZVPersistentUEToolSettings::GetLastMeshExportFolder();
    FString Destination;
    if (Settings->bSelectFolderOnExport)
    {
        // Cancelling the dialog ends the export before anything is written, remembered or
        // reported.
        if (!GetActivePlatformAPI()->SelectFolderDialog("Select Output Folder...", StartFolder, Destination))
        {
            return;
        }
    }
    else
    {
        Destination = Settings->PathStruct.Path;
        // A typed path may be wrong or out of date, so it is checked here, once, instead of
        // failing later for each mesh.
        if (!FPaths::DirectoryExists(Destination))
        {
            UE_LOG(LogTemp, Error, "ZVExportMeshesTool:: Tried to export to path %s which does not exist",
                   Destination.c_str());
            GetToolManager()->DisplayMessage(
                FText::Format(LOCTEXT("InvalidOutputFolderError", "Folder {0} does not exist"), FText::FromString(Destination)),
                EToolMessageLevel::UserError);
            return;
        }
    }
    FPaths::NormalizeDirectoryName(Destination);

    // bCombineInputs matters from two targets upwards. A single target takes the per-object route,
    // where it can be named after its actor.
    if (NumTargets() > 1 && Settings->bCombineInputs)
    {
        ExportCombined(Destination, nullptr, Messages);
    }
    else
    {
        ExportPerObject(Destination, Messages);
    }
    // Reached whether or not every mesh could be written; the folder is remembered once it has
    // been chosen and accepted.
    UZVPersistentUEToolSettings::SetLastMeshExportFolder(Destination);
    NotifyExported(Messages);
}

void UZVExportMeshesTool::ExportToFile()
{
    ZV::ResultMessages Messages;
    const FString StartFolder = UZVPersistentUEToolSettings::GetLastMeshExportFolder();
    // GetExportExtension brings the dot, so the dialog suggests "mesh.obj" or "mesh.stl" to agree
    // with the filter below.
    const FString DefaultFile = "mesh" + GetExportExtension();
    const char* Filter = Settings->Format == EZVExportMeshesToolFormat::STL ? "STL File (*.stl)|*.stl" : "OBJ File (*.obj)|*.obj";
    FString Path;
    if (!GetActivePlatformAPI()->SaveFileDialog("Select Output File...", StartFolder, DefaultFile, Filter, Path))
    {
        return;
    }
    // Turns backslashes into forward slashes before the folder is split off: "C:\Out\a.obj"
    // becomes "C:/Out/a.obj", and Folder is then "C:/Out".
    FPaths::NormalizeDirectoryName(Path);
    const FString Folder = FPaths::GetPath(Path);

    // One chosen file can hold only one mesh, so this route combines the targets whatever
    // bCombineInputs says. The given path also overrides BaseName.
    ExportCombined(Folder, &Path, Messages);
    UZVPersistentUEToolSettings::SetLastMeshExportFolder(Folder);
    NotifyExported(Messages);
}

void UZVExportMeshesTool::NotifyExported(ZV::ResultMessages& Messages)
{
    if (UZVToolSubsystem* ToolSubsystem = UZVToolSubsystem::Get())
    {
        // Sorted by severity just before the list is handed over, after all meshes have added
        // their messages. Without the subsystem the collected messages go nowhere; the success
        // notices are shown separately by ShowNotification.
        Messages.SortBySeverity();
        ToolSubsystem->NotifyMeshesExported(Messages);
    }
}

// ---- Exports ------------------------------------------------------------------------------------

void UZVExportMeshesTool::ExportCombined(const FString& Folder, const FString* FileName, ZV::ResultMessages& Messages)
{
    // Several targets each have their own local space, and joined in those spaces they would pile
    // up around one origin. World space is therefore forced from two targets upwards; a single
    // target follows the setting.
    const bool bWorldSpace = Settings->bWorldSpace || NumTargets() > 1;
    FDynamicMesh3 Combined;
    int32 NumMeshes = 0;
    for (const TObjectPtr<UToolTarget>& Target : Targets)
    {
        std::optional<FDynamicMesh3> Prepared = PrepareTargetMesh(Target.Get(), bWorldSpace);
        if (!Prepared)
        {
            continue;
        }
        // The first mesh is moved in whole, with its attribute layers, and later ones are appended
        // to it. The test counts triangles, so a leading mesh without any is replaced by the next
        // one.
        if (Combined.TriangleCount() == 0)
        {
            Combined = std::move(*Prepared);
        }
        else
        {
            UE::Geometry::FDynamicMeshEditor Editor(&Combined);
            UE::Geometry::FMeshIndexMappings Mappings;
            Editor.AppendMesh(&*Prepared, Mappings);
        }
        ++NumMeshes;
    }

    const FString BaseName = Settings->BaseName.empty() ? FString("CombinedMesh") : Settings->BaseName;
    // A null FileName means the path is built from the settings: folder "C:/Out" with an empty
    // BaseName and OBJ gives "C:/Out/CombinedMesh.obj".
    const FString Path = FileName ? *FileName : FPaths::Combine(Folder, BaseName + GetExportExtension());
    // Applied once, after all meshes share one space, so axis change and scaling act about a
    // common origin and the meshes keep their relative places.
    ApplyExportTransform(Combined);
    // If no target gave a mesh, Combined is still empty, the conversion yields no faces, and the
    // error branch below is taken.
    if (WriteConvertedMesh(Combined, Path, Messages))
    {
        ShowNotification(FText::Format(LOCTEXT("CombinedFileExportMessage", "Exported {0} meshes combined into {1}"),
                                       NumMeshes, FText::FromString(Path)));
    }
    else
    {
        AddError(Messages, FString::Printf("Failed to write Mesh to Path %s", Path.c_str()));
    }
}

void UZVExportMeshesTool::ExportPerObject(const FString& Folder, ZV::ResultMessages& Messages)
{
    const FString Extension = GetExportExtension();
    // Runs parallel to Targets. An empty entry marks a target without actor or component, and
    // IsPathTaken passes over it.
    std::vector<FString> Paths(Targets.size());
    // All paths are fixed before the first file is written, so each name is compared with the ones
    // handed out earlier in this export.
    for (size_t Index = 0; Index < Targets.size(); ++Index)
    {
        const FTargetObjects Objects(Targets[Index].Get());
        if (!Objects.Counts())
        {
            continue;
        }
        // BaseName counts only when bNameFromActor is off. Otherwise an actor "Chair" with
        // component "Seat" gives "Chair", or "Chair_Seat" with bAddComponentName.
        FString Name = Settings->BaseName;
        if (Settings->bNameFromActor)
        {
            Name = Objects.Actor->GetName();
            if (Settings->bAddComponentName)
            {
                Name = FString::Printf("%s_%s", Name.c_str(), Objects.Component->GetName().c_str());
            }
        }
        if (Name.empty())
        {
            Name = "Mesh";
        }
        // Two actors called "Cube" get "Cube.obj" and "Cube_1.obj", so the second does not
        // overwrite the first.
        Paths[Index] = MakeUniqueExportPath(Paths, Folder, Name, Extension);
    }

    int32 NumWritten = 0;
    for (size_t Index = 0; Index < Targets.size(); ++Index)
    {
        std::optional<FDynamicMesh3> Prepared = PrepareTargetMesh(Targets[Index].Get(), Settings->bWorldSpace);
        // PrepareTargetMesh applies the same test as the first pass, so a skipped target here is
        // one whose path was left empty.
        if (!Prepared)
        {
            continue;
        }
        // Works on the prepared copy, so each mesh is turned and scaled about its own origin, or
        // the world origin with bWorldSpace.
        ApplyExportTransform(*Prepared);
        if (WriteConvertedMesh(*Prepared, Paths[Index], Messages))
        {
            ++NumWritten;
            continue;
        }
        // Both pointers are set here, since PrepareTargetMesh returned a mesh only for a target
        // that has them.
        const FTargetObjects Objects(Targets[Index].Get());
        AddError(Messages, FString::Printf("Failed to write Actor %s Component %s to Path %s", Objects.Actor->GetName().c_str(),
                                           Objects.Component->GetName().c_str(), Paths[Index].c_str()));
    }

    // With nothing written there is no success to announce; the failures are already in Messages.
    if (NumWritten == 0)
    {
        return;
    }
    if (Targets.size() == 1)
    {
        ShowNotification(FText::Format(LOCTEXT("SingleFileExportMessage", "Exported mesh to {0}"), FText::FromString(Paths[0])));
    }
    else
    {
        ShowNotification(FText::Format(LOCTEXT("MultiFileExportMessage", "Exported {0} meshes"), NumWritten));
    }
}

// ---- Mesh preparation and writing ---------------------------------------------------------------

std::optional<FDynamicMesh3> UZVExportMeshesTool::PrepareTargetMesh(UToolTarget* Target, bool bWorldSpace) const
{
    if (!FTargetObjects(Target).Counts())
    {
        return std::nullopt;
    }
    // A copy, so the transforms that follow do not touch the mesh in the level.
    FDynamicMesh3 Mesh = UE::ToolTarget::GetDynamicMeshCopy(Target);
    if (bWorldSpace)
    {
        const FTransform WorldTransform = UE::ToolTarget::GetLocalToWorldTransform(Target);
        // The last argument reverses the triangles when the transform mirrors. A component scaled
        // by (-1, 1, 1) would otherwise come out inside out.
        UE::Geometry::MeshTransforms::ApplyTransform(Mesh, UE::Geometry::FTransformSRT3d(WorldTransform), true);
    }
    return Mesh;
}

void UZVExportMeshesTool::ApplyExportTransform(FDynamicMesh3& Mesh) const
{
    ApplyExportMeshTransform(Mesh, Settings->HandedTransform == EExportMeshHandedMode::LHStoRHS,
                             Settings->UpTransform == EExportMeshToolUpMode::ZUpToYUp, Settings->Units, Settings->Scale);
}

bool UZVExportMeshesTool::WriteConvertedMesh(const FDynamicMesh3& Mesh, const FString& Path, ZV::ResultMessages& Messages)
{
    ZV::PolyMesh Converted;
    // Grouping triangles into polygons is an OBJ option, so a setting left over from OBJ has no
    // effect on another format.
    const bool bGroupsAsPolygons = Settings->Format == EZVExportMeshesToolFormat::OBJ &&
                                   OBJSettings->Faces == EZVExportMeshesToolTopologyMode::GroupsAsPolygons;
    const bool bConverted = ConvertMeshForOBJExport(Mesh, bGroupsAsPolygons, Converted, Messages);
    if (Settings->Format == EZVExportMeshesToolFormat::STL)
    {
        AddError(Messages, "STL format not yet supported");
        return false;
    }
    // The conversion result is tested first, so a mesh that failed to convert or has no faces does
    // not open, and thereby empty, an existing file.
    return bConverted && WriteMeshToOBJ(Converted, Path, Messages);
}

bool UZVExportMeshesTool::WriteMeshToOBJ(const ZV::PolyMesh& Mesh, const FString& Path, ZV::ResultMessages& Messages)
{
    (void)Messages;
    ZV::OBJWriteOptions Options;
    // The three options only choose what is written; the converted mesh itself is the same either
    // way.
    Options.WriteVertexColors = OBJSettings->bVertexColors;
    Options.WriteNormals = OBJSettings->bNormals;
    Options.WriteUVs = OBJSettings->bUVs;
    return WritePolyMeshToOBJFile(Mesh, Path, Options);
}

#undef LOCTEXT_NAMESPACE
