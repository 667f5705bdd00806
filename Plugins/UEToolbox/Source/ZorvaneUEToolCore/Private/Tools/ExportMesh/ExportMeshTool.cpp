// UZVExportMeshesTool's reflection, builder, life and buttons; the exports are in ExportMeshToolExport.
#include "Tools/ExportMesh/ExportMeshTool.h"

#include "InteractiveToolManager.h"
#include "TargetInterfaces/MeshDescriptionProvider.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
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
    PathStruct.Path = "C:\\";
}

// ---- Builder ------------------------------------------------------------------------------------

UMultiSelectionMeshEditingTool* UZVExportMeshesToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UZVExportMeshesTool>(SceneState.ToolManager);
}

const FToolTargetTypeRequirements& UZVExportMeshesToolBuilder::GetTargetRequirements() const
{
    static const FToolTargetTypeRequirements Requirements{UMeshDescriptionProvider::StaticClass(),
                                                          UPrimitiveComponentBackedTarget::StaticClass()};
    return Requirements;
}

// ---- Tool life ----------------------------------------------------------------------------------

void UZVExportMeshesTool::Setup()
{
    Super::Setup();

    Settings = NewObject<UZVExportMeshesToolProperties>(this);
    Settings->RestoreProperties(this);
    AddToolPropertySource(Settings.Get());
    Settings->WatchProperty<EZVExportMeshesToolFormat>(Settings->Format,
                                                       [this](EZVExportMeshesToolFormat) { UpdateFormatSettingsVisibility(); });
    Settings->NumTargetObjects = NumTargets();

    OBJSettings = NewObject<UZVExportMeshesSettings_OBJFormat>(this);
    OBJSettings->RestoreProperties(this);
    AddToolPropertySource(OBJSettings.Get());
    SetToolPropertySourceEnabled(OBJSettings.Get(), false);

    ToolActions = NewObject<UZVExportMeshesToolActions>(this);
    ToolActions->ParentTool = this;
    AddToolPropertySource(ToolActions.Get());

    AddExportButtons();
    AddPresetButtons();
    SetToolDisplayName(LOCTEXT("ToolName", "Export Meshes"));
    ShowNotification(LOCTEXT("OnStartTool", "Export Meshes (use the Export button in the settings panel)"));
    UpdateFormatSettingsVisibility();
    if (UZVToolSubsystem* ToolSubsystem = UZVToolSubsystem::Get())
    {
        ToolSubsystem->NotifyToolSetup(this);
    }
}

void UZVExportMeshesTool::OnShutdown(EToolShutdownType ShutdownType)
{
    (void)ShutdownType;
    Settings->SaveProperties(this);
    OBJSettings->SaveProperties(this);
    if (UZVToolSubsystem* ToolSubsystem = UZVToolSubsystem::Get())
    {
        ToolSubsystem->NotifyToolShutdown(this);
    }
}

void UZVExportMeshesTool::AddExportButtons()
{
    const TWeakObjectPtr<UZVExportMeshesTool> WeakTool(this);
    ExportButtonsTarget = MakeActionButtonsTarget();
    ExportButtonsTarget->OnAction = [WeakTool](FString Command) {
        if (UZVExportMeshesTool* Tool = WeakTool.Get())
        {
            Tool->OnExportButton(std::move(Command));
        }
    };
    FZVActionButtonGroup& Group = ToolActions->ExportButtons;
    Group.Target = ExportButtonsTarget;
    Group.PresentationSize = 10;
    Group.PresentationValues = {6.0, 6.0, 4.0, 5.0, 4.0, 2.0, 3.0, 3.0};
    Group.AddAction("ExportToFolder", LOCTEXT("ExportToFolder", "Export To Folder"),
                    LOCTEXT("ExportToFolderTooltip",
                            "Export the meshes to a folder, with filenames based on Actor/Component names"));
    Group.AddAction("ExportToFile", LOCTEXT("ExportToFile", "Export To File"),
                    LOCTEXT("ExportToFileTooltip", "Export the meshes to a specific Filename. Multiple meshes will "
                                                   "automatically be combined if necessary"));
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
    FZVActionButtonGroup& Group = Settings->TransformPresets;
    Group.Target = PresetButtonsTarget;
    // Restored settings bring the buttons of the previous run; the list is rebuilt.
    Group.Actions.clear();
    Group.PresentationSize = 8;
    Group.PresentationValues = {4.0, 4.0, 2.0, 3.0, 2.0, 1.0, 3.0, 3.0};
    Group.AddAction("Maya", LOCTEXT("MayaPreset", "Maya/Houdini"),
                    LOCTEXT("MayaPresetTooltip",
                            "Configure for Maya, Houdini, Marmoset, Substance, Godot, Roblox, Minecraft (RHS/YUp)"));
    Group.AddAction("Max", LOCTEXT("MaxPreset", "Max/Blender"),
                    LOCTEXT("MaxPresetTooltip", "Configure for Max, Blender, Sketchup (RHS/ZUp)"));
    Group.AddAction("ZBrush", LOCTEXT("ZBrushPreset", "ZBrush"),
                    LOCTEXT("ZBrushPresetTooltip", "Configure for ZBrush, Unity, C4D, Lightwave (LHS/ZUp)"));
}

// ---- Buttons and presets ------------------------------------------------------------------------

void UZVExportMeshesTool::OnExportButton(FString Command)
{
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
    if (StringUtil::EqualsIgnoreCase(Command, "Maya"))
    {
        ApplyPreset(EExportPreset::Maya);
    }
    else if (StringUtil::EqualsIgnoreCase(Command, "Max"))
    {
        ApplyPreset(EExportPreset::Max);
    }
    else if (StringUtil::EqualsIgnoreCase(Command, "ZBrush"))
    {
        ApplyPreset(EExportPreset::ZBrush);
    }
}

void UZVExportMeshesTool::ApplyPreset(EExportPreset Preset)
{
    switch (Preset)
    {
    case EExportPreset::Maya:
        Settings->UpTransform = EExportMeshToolUpMode::ZUpToYUp;
        Settings->HandedTransform = EExportMeshHandedMode::LHStoRHS;
        break;
    case EExportPreset::Max:
        Settings->UpTransform = EExportMeshToolUpMode::Unmodified;
        Settings->HandedTransform = EExportMeshHandedMode::LHStoRHS;
        break;
    case EExportPreset::ZBrush:
        Settings->UpTransform = EExportMeshToolUpMode::ZUpToYUp;
        Settings->HandedTransform = EExportMeshHandedMode::Unmodified;
        break;
    }
}

FString UZVExportMeshesTool::GetExportExtension() const
{
    return Settings->Format == EZVExportMeshesToolFormat::STL ? ".stl" : ".obj";
}

void UZVExportMeshesTool::UpdateFormatSettingsVisibility()
{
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
