/*
 * Runs the export tool up to the point where meshes are prepared and written. The builder picks
 * the scene meshes and fills the tool's target list, which the export methods then work through.
 * Setup restores the saved settings, then adds watchers and buttons, and Shutdown saves the
 * settings again. The chosen format decides which settings set is enabled, which extension is used
 * and, on a switch to GLB, the axis, handedness and units. Button clicks arrive as text commands
 * at OnExportButton or OnPresetButton.
 */
#include "Tools/ZVAppExportMeshTool.h"

#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Tools/ExportMeshButtons.h"
#include "UObject/Reflection.h"
#include "ZVToolSubsystem.h"

// Besides the LOCTEXT lookups, this string is passed to the button helpers, so their texts use the
// same namespace.
#define LOCTEXT_NAMESPACE "UZVAppExportMeshesTool"

IMPLEMENT_ENUM(EZVAppExportMeshesToolFormat, "RuntimeToolsSystem", OBJ, STL, GLB)
IMPLEMENT_ENUM(EZVGLBImageType, "RuntimeToolsSystem", PNG, JPEG)

BEGIN_OBJECT_CLASS(UZVAppExportMeshesToolProperties, "RuntimeToolsSystem")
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

BEGIN_OBJECT_CLASS(UZVAppExportMeshesSettings_OBJFormat, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Faces, CPF_Edit)
    OBJECT_PROPERTY(bVertexColors, CPF_Edit)
    OBJECT_PROPERTY(bNormals, CPF_Edit)
    OBJECT_PROPERTY(bUVs, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAppExportMeshesSettings_GLBFormat, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bMaterials, CPF_Edit)
    OBJECT_PROPERTY(ImageType, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAppExportMeshesToolActions, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(ExportButtons, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAppExportMeshesToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAppExportMeshesTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(OBJSettings)
    OBJECT_PROPERTY(GLBSettings)
    OBJECT_PROPERTY(ToolActions)
    OBJECT_PROPERTY(TargetMeshes)
    OBJECT_PROPERTY(TargetWorld)
END_OBJECT_CLASS()

UZVAppExportMeshesToolProperties::UZVAppExportMeshesToolProperties()
{
    // Starting value only; RestoreProperties can replace it during Setup. The path is used when
    // the folder dialog is switched off.
    PathStruct.Path = "C:\\";
}

// ---- Builder ------------------------------------------------------------------------------------

namespace
{
// Keeps the input order and drops null entries and objects that are not dynamic meshes, since the
// cast gives null for both.
void AppendMeshObjects(const std::vector<UZVSceneObject*>& Objects, std::vector<UDynamicMeshSO*>& Out)
{
    for (UZVSceneObject* Object : Objects)
    {
        if (UDynamicMeshSO* MeshObject = Cast<UDynamicMeshSO>(Object))
        {
            Out.push_back(MeshObject);
        }
    }
}
} // namespace

std::vector<UDynamicMeshSO*> UZVAppExportMeshesToolBuilder::CollectExportTargets()
{
    std::vector<UDynamicMeshSO*> Targets;
    const UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
    {
        return Targets;
    }
    AppendMeshObjects(Scene->GetSelection(), Targets);
    // The fallback looks at the filtered list, so a selection that holds no mesh objects counts
    // the same as no selection: every mesh in the scene is taken.
    if (Targets.empty())
    {
        AppendMeshObjects(Scene->GetAllObjects(), Targets);
    }
    return Targets;
}

bool UZVAppExportMeshesToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    // Uses the same collection as BuildTool, so the tool is offered under the same rule that later
    // fills its targets.
    return !CollectExportTargets().empty();
}

UInteractiveTool* UZVAppExportMeshesToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    UZVAppExportMeshesTool* Tool = NewObject<UZVAppExportMeshesTool>(SceneState.ToolManager);
    Tool->TargetWorld = SceneState.World;
    // The targets are fixed here; a selection made while the tool is open does not change what
    // gets exported.
    for (UDynamicMeshSO* Target : CollectExportTargets())
    {
        Tool->TargetMeshes.push_back(Target);
    }
    return Tool;
}

// ---- Tool life ----------------------------------------------------------------------------------

void UZVAppExportMeshesTool::Setup()
{
    Super::Setup();

    Settings = NewObject<UZVAppExportMeshesToolProperties>(this);
    // Restored before the set is registered and watched, so both start from the saved values.
    Settings->RestoreProperties(this);
    AddToolPropertySource(Settings.Get());
    // The GLB values are applied when the format changes, so the user can still alter them
    // afterwards. Switching back to another format leaves them as they are.
    Settings->WatchProperty<EZVAppExportMeshesToolFormat>(Settings->Format, [this](EZVAppExportMeshesToolFormat Format) {
        UpdateFormatSettingsVisibility();
        if (Format == EZVAppExportMeshesToolFormat::GLB)
        {
            // glTF is Y-up, right-handed and in metres.
            Settings->UpTransform = EExportMeshToolUpMode::ZUpToYUp;
            Settings->HandedTransform = EExportMeshHandedMode::LHStoRHS;
            Settings->Units = EExportMeshDestUnits::Meters;
        }
    });
    Settings->NumTargetObjects = int32(TargetMeshes.size());

    OBJSettings = NewObject<UZVAppExportMeshesSettings_OBJFormat>(this);
    OBJSettings->RestoreProperties(this);
    AddToolPropertySource(OBJSettings.Get());
    // Both format sets start disabled; UpdateFormatSettingsVisibility enables the one that fits
    // the restored format at the end of Setup.
    SetToolPropertySourceEnabled(OBJSettings.Get(), false);
    GLBSettings = NewObject<UZVAppExportMeshesSettings_GLBFormat>(this);
    GLBSettings->RestoreProperties(this);
    AddToolPropertySource(GLBSettings.Get());
    SetToolPropertySourceEnabled(GLBSettings.Get(), false);

    ToolActions = NewObject<UZVAppExportMeshesToolActions>(this);
    ToolActions->ParentTool = this;
    AddToolPropertySource(ToolActions.Get());

    AddExportButtons();
    AddPresetButtons();
    SetToolDisplayName(LOCTEXT("ToolName", "Export Meshes"));

    // With nothing to export the tool asks to be cancelled and returns early, so neither the start
    // message nor the setup notification is sent.
    if (TargetMeshes.empty())
    {
        GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Cancel, true,
                                                        LOCTEXT("NoTargets", "No Target Meshes"));
        return;
    }
    ShowNotification(LOCTEXT("OnStartTool", "Export Meshes (use the Export button in the settings panel)"));
    UpdateFormatSettingsVisibility();
    if (UZVToolSubsystem* ToolSubsystem = UZVToolSubsystem::Get())
    {
        ToolSubsystem->NotifyToolSetup(this);
    }
}

void UZVAppExportMeshesTool::Shutdown(EToolShutdownType ShutdownType)
{
    (void)ShutdownType;
    // Counterpart of the RestoreProperties calls in Setup; the three sets must exist by now, as
    // they are used without a check.
    Settings->SaveProperties(this);
    OBJSettings->SaveProperties(this);
    GLBSettings->SaveProperties(this);
    if (UZVToolSubsystem* ToolSubsystem = UZVToolSubsystem::Get())
    {
        ToolSubsystem->NotifyToolShutdown(this);
    }
}

void UZVAppExportMeshesTool::AddExportButtons()
{
    // The callback can outlive the tool because the button target is a separate object. A weak
    // pointer turns a late click into a no-op, where a captured this would dangle.
    const TWeakObjectPtr<UZVAppExportMeshesTool> WeakTool(this);
    ExportButtonsTarget = MakeActionButtonsTarget();
    ExportButtonsTarget->OnAction = [WeakTool](FString Command) {
        if (UZVAppExportMeshesTool* Tool = WeakTool.Get())
        {
            Tool->OnExportButton(std::move(Command));
        }
    };
    // The target is attached before the actions are added to the set.
    ToolActions->ExportButtons.Target = ExportButtonsTarget;
    ZVExportMeshButtons::AddExportActions(ToolActions->ExportButtons, LOCTEXT_NAMESPACE);
}

void UZVAppExportMeshesTool::AddPresetButtons()
{
    const TWeakObjectPtr<UZVAppExportMeshesTool> WeakTool(this);
    PresetButtonsTarget = MakeActionButtonsTarget();
    PresetButtonsTarget->OnAction = [WeakTool](FString Command) {
        if (UZVAppExportMeshesTool* Tool = WeakTool.Get())
        {
            Tool->OnPresetButton(std::move(Command));
        }
    };
    // The preset buttons live in the main settings, not in ToolActions, so they need a target of
    // their own with its own command handler.
    Settings->TransformPresets.Target = PresetButtonsTarget;
    ZVExportMeshButtons::AddPresetActions(Settings->TransformPresets, LOCTEXT_NAMESPACE);
}

// ---- Buttons and presets ------------------------------------------------------------------------

void UZVAppExportMeshesTool::OnExportButton(FString Command)
{
    // Commands are compared without regard to case, and an unknown one is ignored.
    if (StringUtil::EqualsIgnoreCase(Command, "ExportToFolder"))
    {
        ExportToFolder();
    }
    else if (StringUtil::EqualsIgnoreCase(Command, "ExportToFile"))
    {
        ExportToFile();
    }
}

void UZVAppExportMeshesTool::OnPresetButton(FString Command)
{
    // A command that names no preset gives an empty optional and changes nothing.
    if (std::optional<EExportPreset> Preset = ZVExportMeshButtons::ParsePresetCommand(Command))
    {
        ApplyPreset(*Preset);
    }
}

void UZVAppExportMeshesTool::ApplyPreset(EExportPreset Preset)
{
    // Only the up axis and handedness are passed on, so units and scale keep the user's values.
    ZVExportMeshButtons::ApplyPreset(Preset, Settings->UpTransform, Settings->HandedTransform);
}

// The dot is part of the result, so callers append it straight to a base name: "mesh" becomes
// "mesh.glb". Any format without its own case falls back to OBJ.
FString UZVAppExportMeshesTool::GetExportExtension() const
{
    switch (Settings->Format)
    {
    case EZVAppExportMeshesToolFormat::STL: return ".stl";
    case EZVAppExportMeshesToolFormat::GLB: return ".glb";
    default: return ".obj";
    }
}

void UZVAppExportMeshesTool::UpdateFormatSettingsVisibility()
{
    // Both sets are switched off first, so at most one is enabled afterwards. STL has no set of
    // its own and leaves both off.
    SetToolPropertySourceEnabled(OBJSettings.Get(), false);
    SetToolPropertySourceEnabled(GLBSettings.Get(), false);
    if (Settings->Format == EZVAppExportMeshesToolFormat::OBJ)
    {
        SetToolPropertySourceEnabled(OBJSettings.Get(), true);
    }
    else if (Settings->Format == EZVAppExportMeshesToolFormat::GLB)
    {
        SetToolPropertySourceEnabled(GLBSettings.Get(), true);
    }
}

void UZVAppExportMeshesTool::ShowNotification(const FText& Message)
{
    GetToolManager()->DisplayMessage(Message, EToolMessageLevel::UserNotification);
}

#undef LOCTEXT_NAMESPACE
