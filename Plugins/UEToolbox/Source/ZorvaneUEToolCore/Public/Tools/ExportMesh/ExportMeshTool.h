#pragma once

// The tool core's mesh export tool: writes the meshes of the selected objects to Wavefront OBJ files,
// one file per object in a folder (named from the objects, clashes numbered) or all objects combined
// into one file. Every mesh goes through the export transform (up axis, handedness, units) first;
// STL is offered but refused. The result messages of each export go to the tool subsystem's event
// hook, sorted by severity. No palette registers this tool; a host registers its builder.

#include "BaseTools/MultiSelectionMeshEditingTool.h"
#include "CoreMinimal.h"
#include "InteractiveToolQueryInterfaces.h"
#include "PropertyTypes/ActionButtonGroup.h"
#include "PropertyTypes/FolderProperty.h"
#include "Tools/ExportMeshTransform.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <optional>

class UToolTarget;
namespace UE::Geometry
{
class FDynamicMesh3;
}
namespace ZV
{
class PolyMesh;
class ResultMessages;
}

enum class EZVExportMeshesToolFormat : uint8
{
    OBJ = 0,
    /** Offered, but answered with "STL format not yet supported". */
    STL = 1,
};
DECLARE_ENUM(EZVExportMeshesToolFormat);

class UZVExportMeshesToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVExportMeshesToolProperties, UInteractiveToolPropertySet)

    UZVExportMeshesToolProperties();

    EZVExportMeshesToolFormat Format = EZVExportMeshesToolFormat::OBJ;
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

class UZVExportMeshesSettings_OBJFormat : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVExportMeshesSettings_OBJFormat, UInteractiveToolPropertySet)

    /** Triangles, or one polygon per polygroup face. */
    EZVExportMeshesToolTopologyMode Faces = EZVExportMeshesToolTopologyMode::Triangles;
    bool bVertexColors = true;
    bool bNormals = true;
    bool bUVs = true;
};

class UZVExportMeshesTool;

class UZVExportMeshesToolActions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVExportMeshesToolActions, UInteractiveToolPropertySet)

    FZVActionButtonGroup ExportButtons;
    /** Set by the tool's Setup. */
    TWeakObjectPtr<UZVExportMeshesTool> ParentTool;
};

class UZVExportMeshesToolBuilder : public UMultiSelectionMeshEditingToolBuilder
{
    OBJECT_BODY(UZVExportMeshesToolBuilder, UMultiSelectionMeshEditingToolBuilder)

    UMultiSelectionMeshEditingTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
    /** A target must hand out its mesh and be backed by a component. */
    const FToolTargetTypeRequirements& GetTargetRequirements() const override;
};

class UZVExportMeshesTool : public UMultiSelectionMeshEditingTool, public IInteractiveToolExclusiveToolAPI
{
    OBJECT_BODY(UZVExportMeshesTool, UMultiSelectionMeshEditingTool)

    /** Creates the property sets (restored from the property cache) and the buttons. */
    void Setup() override;
    /** Saves the settings to the property cache. */
    void OnShutdown(EToolShutdownType ShutdownType) override;
    /** The tool simply ends: there is nothing to accept or cancel. */
    bool HasCancel() const override { return false; }
    bool HasAccept() const override { return false; }
    bool CanAccept() const override { return false; }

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

    /** ".stl" or ".obj" by Format. */
    FString GetExportExtension() const;
    /** False when the file cannot be written; adds nothing to Messages. */
    bool WriteMeshToOBJ(const ZV::PolyMesh& Mesh, const FString& Path, ZV::ResultMessages& Messages);

    TObjectPtr<UZVExportMeshesToolProperties> Settings;
    TObjectPtr<UZVExportMeshesSettings_OBJFormat> OBJSettings;
    TObjectPtr<UZVExportMeshesToolActions> ToolActions;

    std::shared_ptr<FZVActionButtonsTarget> ExportButtonsTarget;
    std::shared_ptr<FZVActionButtonsTarget> PresetButtonsTarget;

private:
    /** The target's mesh, moved to world space when asked; nothing for a target without actor or component. */
    std::optional<UE::Geometry::FDynamicMesh3> PrepareTargetMesh(UToolTarget* Target, bool bWorldSpace) const;
    void ApplyExportTransform(UE::Geometry::FDynamicMesh3& Mesh) const;
    /** Converts and writes an OBJ (or refuses STL); conversion messages go to Messages. */
    bool WriteConvertedMesh(const UE::Geometry::FDynamicMesh3& Mesh, const FString& Path, ZV::ResultMessages& Messages);
    void NotifyExported(ZV::ResultMessages& Messages);
    void ShowNotification(const FText& Message);
    void AddExportButtons();
    void AddPresetButtons();
    void UpdateFormatSettingsVisibility();
};
