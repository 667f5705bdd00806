#pragma once

// The mesh export tool: writes the meshes of dynamic-mesh scene objects to GLB (with base-colour
// textures) or OBJ files, one file per object in a folder or all objects combined into one file.
// Every mesh goes through the export transform (up axis, handedness, units) first. The result
// messages of each export go to the tool subsystem's event hook, sorted by severity.

#include "CoreMinimal.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolQueryInterfaces.h"
#include "PropertyTypes/ActionButtonGroup.h"
#include "PropertyTypes/FolderProperty.h"
#include "Tools/ExportMeshTransform.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <optional>
#include <vector>

class UDynamicMeshSO;
class UWorld;
class UZVMaterialSet;
namespace UE::Geometry
{
class FDynamicMesh3;
}
namespace ZV
{
class PolyMesh;
class ResultMessages;
}

enum class EZVAppExportMeshesToolFormat : uint8
{
    OBJ = 0,
    /** Offered, but answered with "STL format not yet supported". */
    STL = 1,
    GLB = 2,
};
DECLARE_ENUM(EZVAppExportMeshesToolFormat);

/** How GLB export stores base-colour textures. */
enum class EZVGLBImageType : uint8
{
    PNG = 0,
    JPEG = 1,
};
DECLARE_ENUM(EZVGLBImageType);

class UZVAppExportMeshesToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVAppExportMeshesToolProperties, UInteractiveToolPropertySet)

    UZVAppExportMeshesToolProperties();

    EZVAppExportMeshesToolFormat Format = EZVAppExportMeshesToolFormat::OBJ;
    /** With several targets, export to a folder writes one combined file. */
    bool bCombineInputs = false;
    /** Export vertices in world space (always so when several meshes are combined). */
    bool bWorldSpace = false;
    EExportMeshToolUpMode UpTransform = EExportMeshToolUpMode::Unmodified;
    EExportMeshHandedMode HandedTransform = EExportMeshHandedMode::LHStoRHS;
    EExportMeshDestUnits Units = EExportMeshDestUnits::Centimeters;
    /** Extra uniform scale. */
    double Scale = 1.0;
    FZVActionButtonGroup TransformPresets;
    /** Per-object file names come from the object's actor. */
    bool bNameFromActor = true;
    /** Append the component's name to the actor's name. */
    bool bAddComponentName = false;
    /** File base name when names do not come from the actor, and of the combined file. */
    FString BaseName = "CombinedMesh";
    /** Set by the tool; not editable. */
    int32 NumTargetObjects = 1;
    /** Export to a folder asks for the folder in a dialog; otherwise PathStruct is used. */
    bool bSelectFolderOnExport = true;
    FZVFolderProperty PathStruct;
};

class UZVAppExportMeshesSettings_OBJFormat : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVAppExportMeshesSettings_OBJFormat, UInteractiveToolPropertySet)

    /** Triangles, or one polygon per polygroup face. */
    EZVExportMeshesToolTopologyMode Faces = EZVExportMeshesToolTopologyMode::Triangles;
    bool bVertexColors = true;
    bool bNormals = true;
    bool bUVs = true;
};

class UZVAppExportMeshesSettings_GLBFormat : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVAppExportMeshesSettings_GLBFormat, UInteractiveToolPropertySet)

    /** Write materials and base-colour textures. */
    bool bMaterials = true;
    EZVGLBImageType ImageType = EZVGLBImageType::JPEG;
};

class UZVAppExportMeshesTool;

class UZVAppExportMeshesToolActions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVAppExportMeshesToolActions, UInteractiveToolPropertySet)

    FZVActionButtonGroup ExportButtons;
    /** Set by the tool's Setup. */
    TWeakObjectPtr<UZVAppExportMeshesTool> ParentTool;
};

class UZVAppExportMeshesToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UZVAppExportMeshesToolBuilder, UInteractiveToolBuilder)

    /** True when there is at least one export target. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** A tool (outer: the state's tool manager) with the state's world and the export targets. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;

    /** The dynamic-mesh objects of the selection in selection order; when there are none, those of
        the whole scene in scene order. Other object kinds are never exported. */
    static std::vector<UDynamicMeshSO*> CollectExportTargets();
};

class UZVAppExportMeshesTool : public UInteractiveTool, public IInteractiveToolExclusiveToolAPI
{
    OBJECT_BODY(UZVAppExportMeshesTool, UInteractiveTool)

    /** Creates the property sets (restored from the property cache) and the buttons; without
        targets, asks the tool manager to cancel the tool. */
    void Setup() override;
    /** Saves the settings to the property cache. */
    void Shutdown(EToolShutdownType ShutdownType) override;

    /** Asks for a folder (or uses PathStruct) and exports per object, or combined when set and
        there are several targets. */
    virtual void ExportToFolder();
    /** Asks for a file name and writes all targets into that one file. */
    virtual void ExportToFile();
    /** Sets the up and handedness modes of the preset; Units and Scale stay. */
    virtual void ApplyPreset(EExportPreset Preset);
    /** Writes all targets into one file: FileName when given, else Folder/BaseName + extension. */
    virtual void ExportCombined(const FString& Folder, const FString* FileName, ZV::ResultMessages& Messages);
    /** Writes one file per target into Folder, named from the objects. */
    virtual void ExportPerObject(const FString& Folder, ZV::ResultMessages& Messages);
    /** "ExportToFolder" or "ExportToFile", ignoring case; other commands do nothing. */
    virtual void OnExportButton(FString Command);
    /** "Maya", "Max" or "ZBrush", ignoring case; other commands do nothing. */
    virtual void OnPresetButton(FString Command);

    /** ".stl", ".glb" or ".obj" by Format. */
    FString GetExportExtension() const;
    /** Enables only the property set of the chosen format (STL has none). */
    void UpdateFormatSettingsVisibility();
    /** False when the file cannot be written; adds nothing to Messages. */
    bool WriteMeshToOBJ(const ZV::PolyMesh& Mesh, const FString& Path, ZV::ResultMessages& Messages);
    /** False when the document cannot be built (its reasons go to Messages) or the file written. */
    bool WriteMeshToGLB(const UE::Geometry::FDynamicMesh3& Mesh, const UZVMaterialSet* Materials, bool bMaterials,
                        bool bJPEG, const FString& Path, ZV::ResultMessages& Messages);

    TObjectPtr<UZVAppExportMeshesToolProperties> Settings;
    TObjectPtr<UZVAppExportMeshesSettings_OBJFormat> OBJSettings;
    TObjectPtr<UZVAppExportMeshesSettings_GLBFormat> GLBSettings;
    TObjectPtr<UZVAppExportMeshesToolActions> ToolActions;
    /** Filled by the builder. */
    std::vector<TObjectPtr<UDynamicMeshSO>> TargetMeshes;
    TWeakObjectPtr<UWorld> TargetWorld;

    std::shared_ptr<FZVActionButtonsTarget> ExportButtonsTarget;
    std::shared_ptr<FZVActionButtonsTarget> PresetButtonsTarget;

private:
    /** The target's mesh, moved to world space when asked; nothing for a target that does not count. */
    std::optional<UE::Geometry::FDynamicMesh3> PrepareTargetMesh(const UDynamicMeshSO* Target, bool bWorldSpace) const;
    void ApplyExportTransform(UE::Geometry::FDynamicMesh3& Mesh) const;
    /** True when ApplyExportTransform mirrors the mesh (its triangle order is kept). */
    bool IsExportMirrored() const;
    /** Converts and writes an OBJ (or refuses STL); conversion messages go to Messages. */
    bool WriteConvertedMesh(const UE::Geometry::FDynamicMesh3& Mesh, const FString& Path, ZV::ResultMessages& Messages);
    void NotifyExported(ZV::ResultMessages& Messages);
    void ShowNotification(const FText& Message);
    void AddExportButtons();
    void AddPresetButtons();
};
