// The export actions of UZVAppExportMeshesTool: dialogs, mesh preparation, naming and writing.
#include "Tools/ZVAppExportMeshTool.h"

#include "Tools/ExportMeshFiles.h"
#include "Tools/GLBExportDocument.h"

#include "Components/PrimitiveComponent.h"
#include "DynamicMesh/DynamicMeshEditor.h"
#include "GameFramework/Actor.h"
#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshTransforms.h"
#include "Misc/Paths.h"
#include "ZVDynamicMeshToPolyMesh.h"
#include "ZVPersistentUEToolSettings.h"
#include "ZVPlatformSubsystem.h"
#include "ZVToolSubsystem.h"
#include "ZorvaneCore/FileTextOutputStream.h"
#include "ZorvaneCore/PolyMesh.h"
#include "ZorvaneCore/ResultMessages.h"
#include "ZorvaneIO/GLTFFile.h"
#include "ZorvaneIO/OBJWriter.h"

// Must be the same string as in the tool's other source file, so that the texts of both share one
// namespace.
#define LOCTEXT_NAMESPACE "UZVAppExportMeshesTool"

using UE::Geometry::FDynamicMesh3;

namespace
{
// Each entry pairs the text shown with the pattern after the bar. The pattern has to agree with
// GetExportExtension, which supplies the default file name in the same dialog.
const char* FileFilterFor(EZVAppExportMeshesToolFormat Format)
{
    switch (Format)
    {
    case EZVAppExportMeshesToolFormat::STL: return "STL File (*.stl)|*.stl";
    case EZVAppExportMeshesToolFormat::GLB: return "GLB File (*.glb)|*.glb";
    default: return "OBJ File (*.obj)|*.obj";
    }
}

void AddWarning(ZV::ResultMessages& Messages, const char* Text)
{
    Messages.AddMessage(0, ZV::ResultMessage::Warning, Text);
}

// Takes an FString because the error texts are built with paths and names; the warning helper gets
// by with literals.
void AddError(ZV::ResultMessages& Messages, const FString& Text)
{
    Messages.AddMessage(0, ZV::ResultMessage::Error, Text.c_str());
}

// A counting target has an actor and a mesh component.
bool IsCountingTarget(const UDynamicMeshSO* Target)
{
    return Target && Target->GetActor() && Target->GetMeshComponent();
}
} // namespace

// ---- Actions ------------------------------------------------------------------------------------

void UZVAppExportMeshesTool::ExportToFolder()
{
    ZV::ResultMessages Messages;
    const FString StartFolder = UZVPersistentUEToolSettings::GetLastMeshExportFolder();
    FString Destination;
    if (Settings->bSelectFolderOnExport)
    {
        // Cancelling leaves before anything is written or remembered.
        if (!GetActivePlatformAPI()->SelectFolderDialog("Select Output Folder...", StartFolder, Destination))
        {
            return;
        }
    }
    else
    {
        Destination = Settings->PathStruct.Path;
        // A folder taken from the settings may be out of date. It is checked rather than created,
        // and the user is told before any mesh is copied.
        if (!FPaths::DirectoryExists(Destination))
        {
            UE_LOG(LogTemp, Error, "ZVAppExportMeshesTool:: Tried to export to path %s which does not exist",
                   Destination.c_str());
            GetToolManager()->DisplayMessage(
                FText::Format(LOCTEXT("InvalidOutputFolderError", "Folder {0} does not exist"), FText::FromString(Destination)),
                EToolMessageLevel::UserError);
            return;
        }
    }
    // Done for both sources of the folder, so the paths built from it and the remembered folder
    // share one form.
    FPaths::NormalizeDirectoryName(Destination);

    // With a single target there is nothing to combine, so it goes through the per-object path and
    // gets its name from the per-object rules even when bCombineInputs is on.
    if (TargetMeshes.size() > 1 && Settings->bCombineInputs)
    {
        ExportCombined(Destination, nullptr, Messages);
    }
    else
    {
        ExportPerObject(Destination, Messages);
    }
    // Stored whatever the writers reported, and also when the folder came from the settings, so
    // the next dialog opens there.
    UZVPersistentUEToolSettings::SetLastMeshExportFolder(Destination);
    NotifyExported(Messages);
}

void UZVAppExportMeshesTool::ExportToFile()
{
    ZV::ResultMessages Messages;
    const FString StartFolder = UZVPersistentUEToolSettings::GetLastMeshExportFolder();
    const FString DefaultFile = "mesh" + GetExportExtension();
    FString Path;
    // The user picks one file, so this action puts all targets into it, whatever bCombineInputs
    // says.
    if (!GetActivePlatformAPI()->SaveFileDialog("Select Output File...", StartFolder, DefaultFile,
                                                FileFilterFor(Settings->Format), Path))
    {
        return;
    }
    FPaths::NormalizeDirectoryName(Path);
    const FString Folder = FPaths::GetPath(Path);

    // Passing the path overrides the name that ExportCombined would otherwise build from BaseName.
    ExportCombined(Folder, &Path, Messages);
    UZVPersistentUEToolSettings::SetLastMeshExportFolder(Folder);
    NotifyExported(Messages);
}

void UZVAppExportMeshesTool::NotifyExported(ZV::ResultMessages& Messages)
{
    if (UZVToolSubsystem* ToolSubsystem = UZVToolSubsystem::Get())
    {
        // Sorted before the hand-over, so the receiver gets the messages ordered by severity.
        // Without a subsystem they are dropped by the Clear below.
        Messages.SortBySeverity();
        ToolSubsystem->NotifyMeshesExported(Messages);
    }
    Messages.Clear();
}

// ---- Exports ------------------------------------------------------------------------------------

void UZVAppExportMeshesTool::ExportCombined(const FString& Folder, const FString* FileName, ZV::ResultMessages& Messages)
{
    // Several meshes in one file need a common space, or each would sit at its own local origin.
    // With two targets world space is used even if the setting is off; with one the setting
    // decides.
    const bool bWorldSpace = Settings->bWorldSpace || TargetMeshes.size() > 1;
    FDynamicMesh3 Combined;
    int32 NumMeshes = 0;
    for (const TObjectPtr<UDynamicMeshSO>& Target : TargetMeshes)
    {
        std::optional<FDynamicMesh3> Prepared = PrepareTargetMesh(Target.Get(), bWorldSpace);
        // Targets without an actor, a component or a mesh are passed over and do not count towards
        // NumMeshes.
        if (!Prepared)
        {
            continue;
        }
        // The first mesh is moved in whole, which saves a copy and brings its attribute layers
        // along; a default-constructed mesh has none to append into.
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
    const FString Path = FileName ? *FileName : FPaths::Combine(Folder, BaseName + GetExportExtension());
    // Applied once to the joined mesh, after each part has been placed in world space.
    // Transforming the parts as well would apply axis, units and scale twice.
    ApplyExportTransform(Combined);

    bool bWritten = false;
    if (Settings->Format == EZVAppExportMeshesToolFormat::GLB)
    {
        const UZVMaterialSet* Materials = nullptr;
        // The count is of meshes that were really prepared, so two targets of which one was
        // skipped still qualify for material export.
        if (GLBSettings->bMaterials && NumMeshes == 1)
        {
            for (const TObjectPtr<UDynamicMeshSO>& Target : TargetMeshes)
            {
                if (Target)
                {
                    Materials = Target->GetMaterialSet();
                    break;
                }
            }
        }
        else if (GLBSettings->bMaterials && NumMeshes > 1)
        {
            // Materials stays null here, so the file is still written, but without a material set.
            AddWarning(Messages, "GLB material export is skipped when multiple meshes are combined into a single file");
        }
        bWritten = WriteMeshToGLB(Combined, Materials, GLBSettings->bMaterials,
                                  GLBSettings->ImageType == EZVGLBImageType::JPEG, Path, Messages);
    }
    else
    {
        bWritten = WriteConvertedMesh(Combined, Path, Messages);
    }

    if (bWritten)
    {
        // Reports the number of prepared meshes, which can be lower than the number of targets.
        ShowNotification(FText::Format(LOCTEXT("CombinedFileExportMessage", "Exported {0} meshes combined into {1}"),
                                       NumMeshes, FText::FromString(Path)));
    }
    else
    {
        AddError(Messages, FString::Printf("Failed to write Mesh to Path %s", Path.c_str()));
    }
}

void UZVAppExportMeshesTool::ExportPerObject(const FString& Folder, ZV::ResultMessages& Messages)
{
    const FString Extension = GetExportExtension();
    // One slot per target, at the same index, so the second loop can find its path. Skipped
    // targets leave an empty slot.
    std::vector<FString> Paths(TargetMeshes.size());
    for (size_t Index = 0; Index < TargetMeshes.size(); ++Index)
    {
        const UDynamicMeshSO* Target = TargetMeshes[Index].Get();
        if (!IsCountingTarget(Target))
        {
            continue;
        }
        // BaseName is replaced when names come from the actor, and the component name is added
        // only in that case. With both options on, actor "Chair" and component "Body" give
        // "Chair_Body".
        FString Name = Settings->BaseName;
        if (Settings->bNameFromActor)
        {
            Name = Target->GetActor()->GetName();
            if (Settings->bAddComponentName)
            {
                Name = FString::Printf("%s_%s", Name.c_str(), Target->GetMeshComponent()->GetName().c_str());
            }
        }
        // Catches an empty BaseName as well as an empty actor name.
        if (Name.empty())
        {
            Name = "Mesh";
        }
        // The paths chosen so far are passed in, so that targets with equal names do not end up
        // with the same file. This is why all names are settled before the first file is written.
        Paths[Index] = MakeUniqueExportPath(Paths, Folder, Name, Extension);
    }

    int32 NumWritten = 0;
    for (size_t Index = 0; Index < TargetMeshes.size(); ++Index)
    {
        const UDynamicMeshSO* Target = TargetMeshes[Index].Get();
        std::optional<FDynamicMesh3> Prepared = PrepareTargetMesh(Target, Settings->bWorldSpace);
        // A prepared mesh proves that the target has an actor and a mesh component, so the code
        // below uses both without checking again.
        if (!Prepared)
        {
            continue;
        }
        // Works on the private copy, so the object in the scene keeps its shape.
        ApplyExportTransform(*Prepared);
        bool bWritten = false;
        if (Settings->Format == EZVAppExportMeshesToolFormat::GLB)
        {
            const UZVMaterialSet* Materials = GLBSettings->bMaterials ? Target->GetMaterialSet() : nullptr;
            bWritten = WriteMeshToGLB(*Prepared, Materials, GLBSettings->bMaterials,
                                      GLBSettings->ImageType == EZVGLBImageType::JPEG, Paths[Index], Messages);
        }
        else
        {
            bWritten = WriteConvertedMesh(*Prepared, Paths[Index], Messages);
        }
        if (bWritten)
        {
            ++NumWritten;
        }
        else
        {
            // One failed mesh does not stop the loop; the others are still written and the error
            // names the one that failed.
            AddError(Messages, FString::Printf("Failed to write Actor %s Component %s to Path %s",
                                               Target->GetActor()->GetName().c_str(),
                                               Target->GetMeshComponent()->GetName().c_str(), Paths[Index].c_str()));
        }
    }

    // No success message when nothing was written; errors gathered so far still reach the caller
    // through Messages.
    if (NumWritten == 0)
    {
        return;
    }
    // Depends on the number of targets, not of written files: with three targets and one success
    // the message reads "Exported 1 meshes".
    if (TargetMeshes.size() == 1)
    {
        ShowNotification(FText::Format(LOCTEXT("SingleFileExportMessage", "Exported mesh to {0}"),
                                       FText::FromString(Paths[0])));
    }
    else
    {
        ShowNotification(FText::Format(LOCTEXT("MultiFileExportMessage", "Exported {0} meshes"), NumWritten));
    }
}

// ---- Mesh preparation and writing ---------------------------------------------------------------

std::optional<FDynamicMesh3> UZVAppExportMeshesTool::PrepareTargetMesh(const UDynamicMeshSO* Target, bool bWorldSpace) const
{
    if (!IsCountingTarget(Target))
    {
        return std::nullopt;
    }
    const USceneComponent* Root = Target->GetActor()->GetRootComponent();
    // An actor without a root component counts as placed at the origin, unrotated and unscaled.
    const FTransform WorldTransform = Root ? Root->GetComponentTransform() : FTransform::Identity;
    std::optional<FDynamicMesh3> Mesh;
    // The mesh is copied inside the callback, so later transforms cannot reach the source. If the
    // callback is not run, the result stays empty and callers skip the target.
    Target->ProcessMesh([&Mesh](const FDynamicMesh3& Source) { Mesh.emplace(Source); });
    if (Mesh && bWorldSpace)
    {
        // The last argument lets triangle orientation be reversed when the transform mirrors; with
        // an actor scale of (-1, 1, 1) the faces would otherwise point inwards.
        UE::Geometry::MeshTransforms::ApplyTransform(*Mesh, UE::Geometry::FTransformSRT3d(WorldTransform), true);
    }
    return Mesh;
}

bool UZVAppExportMeshesTool::IsExportMirrored() const
{
    // The handedness flip mirrors, and so does a negative overall scale; two mirrors cancel.
    const bool bFlip = Settings->HandedTransform == EExportMeshHandedMode::LHStoRHS;
    // With a positive units factor, a flip at scale 1 gives true and false, so mirrored. A flip at
    // scale -1 gives true and true, so not mirrored.
    const bool bNegativeScale = Settings->Scale * GetExportUnitsFactor(Settings->Units) < 0.0;
    return bFlip != bNegativeScale;
}

void UZVAppExportMeshesTool::ApplyExportTransform(FDynamicMesh3& Mesh) const
{
    // Takes its inputs from the same settings that IsExportMirrored reads, so the two must be
    // changed together or the GLB writer is told the wrong orientation.
    ApplyExportMeshTransform(Mesh, Settings->HandedTransform == EExportMeshHandedMode::LHStoRHS,
                             Settings->UpTransform == EExportMeshToolUpMode::ZUpToYUp, Settings->Units, Settings->Scale);
}

bool UZVAppExportMeshesTool::WriteConvertedMesh(const FDynamicMesh3& Mesh, const FString& Path, ZV::ResultMessages& Messages)
{
    ZV::PolyMesh Converted;
    // Merging triangles of a group into polygons is an OBJ option, so the OBJ setting is ignored
    // for other formats.
    const bool bGroupsAsPolygons = Settings->Format == EZVAppExportMeshesToolFormat::OBJ &&
                                   OBJSettings->Faces == EZVExportMeshesToolTopologyMode::GroupsAsPolygons;
    const bool bConverted = ConvertMeshForOBJExport(Mesh, bGroupsAsPolygons, Converted, Messages);
    if (Settings->Format == EZVAppExportMeshesToolFormat::STL)
    {
        AddError(Messages, "STL format not yet supported");
        return false;
    }
    // A failed conversion skips the writer. The caller sees the same false in both cases and adds
    // the error with the path.
    return bConverted && WriteMeshToOBJ(Converted, Path, Messages);
}

bool UZVAppExportMeshesTool::WriteMeshToOBJ(const ZV::PolyMesh& Mesh, const FString& Path, ZV::ResultMessages& Messages)
{
    (void)Messages;
    // The options come from the OBJ settings set, which exists from Setup on even while it is
    // disabled in the panel.
    ZV::OBJWriteOptions Options;
    Options.WriteVertexColors = OBJSettings->bVertexColors;
    Options.WriteNormals = OBJSettings->bNormals;
    Options.WriteUVs = OBJSettings->bUVs;
    return WritePolyMeshToOBJFile(Mesh, Path, Options);
}

bool UZVAppExportMeshesTool::WriteMeshToGLB(const FDynamicMesh3& Mesh, const UZVMaterialSet* Materials, bool bMaterials,
                                            bool bJPEG, const FString& Path, ZV::ResultMessages& Messages)
{
    ZV::GLTF::Document Document;
    std::vector<uint8> BinaryData;
    // The mesh has already been through ApplyExportTransform, so its mirroring can no longer be
    // read from the vertices and is passed along as a flag. If building fails, WriteGLBFile is not
    // called; details go into Messages.
    if (!BuildGLBExportDocument(Mesh, Materials, bMaterials, bJPEG, Document, BinaryData, Messages, IsExportMirrored()))
    {
        return false;
    }
    return ZV::GLTF::WriteGLBFile(Path, Document, BinaryData);
}

#undef LOCTEXT_NAMESPACE
