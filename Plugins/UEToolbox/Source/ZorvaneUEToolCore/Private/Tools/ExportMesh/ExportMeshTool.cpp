// UZVExportMeshesTool's reflection, builder, life and buttons; the exports are in ExportMeshToolExport.
#include "Tools/ExportMesh/ExportMeshTool.h"

#include "InteractiveToolManager.h"
#include "TargetInterfaces/MeshDescriptionProvider.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "Tools/ExportMeshButtons.h"
#include "UObject/Reflection.h"
#include "ZVToolSubsystem.h"

#define LOCTEXT_NAMESPACE "UZVExportMeshesTool"

IMPLEMENT_ENUM(EZVExportMeshesToolFormat, "ZorvaneUEToolCore", OBJ, STL)

BEGIN_OBJECT_CLASS(UZVExportMeshesToolProperties, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Format, CPF_Edit)
    OBJECT_PROPERTY(bCombineInputs, CPF_Edit)
    OBJECT_PROPERTY(bWorldSpace, CPF_Edit)
    OBJECT_PROPERTY(UpTransform, CPF_Edit)
    OBJECT_PROPERTY(HandedTransform, CPF_Edit)
    OBJECT_PROPERTY(Units, CPF_Edit)
    OBJECT_PROPERTY(Scale, CPF_Edit)
    OBJECT_PROPERTY(TransformPresets, CPF_Edit)
    OBJECT_PROPERTY(bNameFromActor, CPF_Edit)
    OBJECT_PROPERTY(bAddComponentName, CPF_Edit)
    OBJECT_PROPERTY(BaseName, CPF_Edit)
    OBJECT_PROPERTY(NumTargetObjects)
    OBJECT_PROPERTY(bSelectFolderOnExport, CPF_Edit)
    OBJECT_PROPERTY(PathStruct, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVExportMeshesSettings_OBJFormat, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Faces, CPF_Edit)
    OBJECT_PROPERTY(bVertexColors, CPF_Edit)
    OBJECT_PROPERTY(bNormals, CPF_Edit)
    OBJECT_PROPERTY(bUVs, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVExportMeshesToolActions, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(ExportButtons, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVExportMeshesToolBuilder, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVExportMeshesTool, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(OBJSettings)
    OBJECT_PROPERTY(ToolActions)
END_OBJECT_CLASS()

UZVExportMeshesToolProperties::UZVExportMeshesToolProperties()
{
    // Used by ExportToFolder when bSelectFolderOnExport is off, until RestoreProperties in Setup
    // brings back a saved path. ExportToFolder checks that the folder exists before it writes, so
    // this default may name a missing one.
    PathStruct.Path = "C:\\";
}

// ---- Builder ------------------------------------------------------------------------------------

UMultiSelectionMeshEditingTool* UZVExportMeshesToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    // The tool manager becomes the tool's outer object.
    return NewObject<UZVExportMeshesTool>(SceneState.ToolManager);
}

const FToolTargetTypeRequirements& UZVExportMeshesToolBuilder::GetTargetRequirements() const
{
    // The function returns a reference, so the list has to outlive the call; a function static is
    // built once and then shared by later calls. A target must supply both a mesh description and
    // a primitive component, because the exports read the mesh from the first and take names and
    // placement from the second.
    static const FToolTargetTypeRequirements Requirements{UMeshDescriptionProvider::StaticClass(),
                                                          UPrimitiveComponentBackedTarget::StaticClass()};
    return Requirements;
}

// ---- Tool life ----------------------------------------------------------------------------------

void UZVExportMeshesTool::Setup()
{
    Super::Setup();

    Settings = NewObject<UZVExportMeshesToolProperties>(this);
    // Restored before the panel is added and before the format watch is set up, so both start from
    // the saved values.
    Settings->RestoreProperties(this);
    AddToolPropertySource(Settings.Get());
    Settings->WatchProperty<EZVExportMeshesToolFormat>(Settings->Format,
                                                       [this](EZVExportMeshesToolFormat) { UpdateFormatSettingsVisibility(); });
    // Written after RestoreProperties, so a saved count cannot replace the size of the present
    // selection.
    Settings->NumTargetObjects = NumTargets();

    OBJSettings = NewObject<UZVExportMeshesSettings_OBJFormat>(this);
    OBJSettings->RestoreProperties(this);
    AddToolPropertySource(OBJSettings.Get());
    // Off for now; UpdateFormatSettingsVisibility at the end of Setup turns it on again if the
    // restored format is OBJ.
    SetToolPropertySourceEnabled(OBJSettings.Get(), false);

    ToolActions = NewObject<UZVExportMeshesToolActions>(this);
    ToolActions->ParentTool = this;
    AddToolPropertySource(ToolActions.Get());

    // Both calls write into property sets, the first into ToolActions and the second into
    // Settings, so those objects must exist by now.
    AddExportButtons();
    AddPresetButtons();
    SetToolDisplayName(LOCTEXT("ToolName", "Export Meshes"));
    ShowNotification(LOCTEXT("OnStartTool", "Export Meshes (use the Export button in the settings panel)"));
    // Sets the first state of the OBJ panel by hand, as the watch above is there for later changes
    // of the format.
    UpdateFormatSettingsVisibility();
    if (UZVToolSubsystem* ToolSubsystem = UZVToolSubsystem::Get())
    {
        ToolSubsystem->NotifyToolSetup(this);
    }
}

void UZVExportMeshesTool::OnShutdown(EToolShutdownType ShutdownType)
{
    (void)ShutdownType;
    // Accept and cancel are treated alike here: files are written when a button is pressed, not on
    // shutdown, so what is left is to store the settings that Setup restores.
    Settings->SaveProperties(this);
    OBJSettings->SaveProperties(this);
    if (UZVToolSubsystem* ToolSubsystem = UZVToolSubsystem::Get())
    {
        ToolSubsystem->NotifyToolShutdown(this);
    }
}

void UZVExportMeshesTool::AddExportButtons()
{
    // The callback holds a weak pointer because the button target is shared with the property set
    // and can be called after the tool is gone. Get() then gives null and the click does nothing.
    const TWeakObjectPtr<UZVExportMeshesTool> WeakTool(this);
    ExportButtonsTarget = MakeActionButtonsTarget();
    ExportButtonsTarget->OnAction = [WeakTool](FString Command) {
        if (UZVExportMeshesTool* Tool = WeakTool.Get())
        {
            Tool->OnExportButton(std::move(Command));
        }
    };
    ToolActions->ExportButtons.Target = ExportButtonsTarget;
    // The tool's own text namespace is passed along, so the shared button code files its labels
    // under this tool.
    ZVExportMeshButtons::AddExportActions(ToolActions->ExportButtons, LOCTEXT_NAMESPACE);
}

void UZVExportMeshesTool::AddPresetButtons()
{
    const TWeakObjectPtr<UZVExportMeshesTool> WeakTool(this);
    PresetButtonsTarget = MakeActionButtonsTarget();
    PresetButtonsTarget->OnAction = [WeakTool](FString Command) {
        if (UZVExportMeshesTool* Tool = WeakTool.Get())
        {
            Tool->OnPresetButton(std::move(Command));
        }
    };
    // The presets sit in the main settings panel next to the two axis options they change, while
    // the export buttons have a property set of their own.
    Settings->TransformPresets.Target = PresetButtonsTarget;
    ZVExportMeshButtons::AddPresetActions(Settings->TransformPresets, LOCTEXT_NAMESPACE);
}

// ---- Buttons and presets ------------------------------------------------------------------------

void UZVExportMeshesTool::OnExportButton(FString Command)
{
    // The names must match those registered in ZVExportMeshButtons::AddExportActions, apart from
    // case. Any other command is ignored.
    if (StringUtil::EqualsIgnoreCase(Command, "ExportToFolder"))
    {
        ExportToFolder();
    }
    else if (StringUtil::EqualsIgnoreCase(Command, "ExportToFile"))
    {
        ExportToFile();
    }
}

void UZVExportMeshesTool::OnPresetButton(FString Command)
{
    // An unknown command gives no preset and leaves the axis settings as they were.
    if (std::optional<EExportPreset> Preset = ZVExportMeshButtons::ParsePresetCommand(Command))
    {
        ApplyPreset(*Preset);
    }
}

void UZVExportMeshesTool::ApplyPreset(EExportPreset Preset)
{
    // The two settings are passed by reference, so the preset writes straight into the panel's
    // values and the next export uses them.
    ZVExportMeshButtons::ApplyPreset(Preset, Settings->UpTransform, Settings->HandedTransform);
}

FString UZVExportMeshesTool::GetExportExtension() const
{
    // The dot is part of the result, so callers simply append it: "mesh" becomes "mesh.obj".
    return Settings->Format == EZVExportMeshesToolFormat::STL ? ".stl" : ".obj";
}

void UZVExportMeshesTool::UpdateFormatSettingsVisibility()
{
    // Switched off first and on again just for OBJ, so a further format would leave the OBJ
    // options hidden without a change here.
    SetToolPropertySourceEnabled(OBJSettings.Get(), false);
    if (Settings->Format == EZVExportMeshesToolFormat::OBJ)
    {
        SetToolPropertySourceEnabled(OBJSettings.Get(), true);
    }
}

void UZVExportMeshesTool::ShowNotification(const FText& Message)
{
    GetToolManager()->DisplayMessage(Message, EToolMessageLevel::UserNotification);
}

#undef LOCTEXT_NAMESPACE
