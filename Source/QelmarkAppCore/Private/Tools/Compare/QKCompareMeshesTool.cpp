// The differences are computed once, at set-up, in the meshes' own coordinates; afterwards the tool
// only switches visibility and materials, so changing a view is instant.

#include "Tools/Compare/QKCompareMeshesTool.h"

#include "Tools/QKToolTargets.h"

#include "Engine/World.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InputCoreTypes.h"
#include "InputState.h"
#include "InteractiveToolActionSet.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "Materials/MaterialParameterNames.h"
#include "MeshScene/DynamicMeshSO.h"
#include "Operations/Boolean/MeshBoolean.h"
#include "PreviewMesh.h"
#include "ToolSetupUtil.h"
#include "Tools/ZVToolPanelUtils.h"
#include "Tools/Common/QKModifierInputTargets.h"
#include "UObject/Reflection.h"

// Compares two meshes by showing copies of them together with the two boolean differences between
// them. Setup hides the originals, builds four previews and computes the differences; from then on
// UpdateVisibility only maps the settings onto the previews. Property watchers drive it: choosing
// a preset writes the four display settings, and changing one of those by hand turns the preset to
// Custom. SilentUpdateWatched keeps the first from setting off the second. Shutdown shows the
// originals again and disconnects the previews.
#define LOCTEXT_NAMESPACE "UQKCompareMeshesTool"

IMPLEMENT_ENUM(EQKCompareMeshToolPreset, "QelmarkAppCore", Custom, Original, Reference, Added, Removed, Deltas, LastPreset)
IMPLEMENT_ENUM(EQKCompareMeshToolDisplayMode, "QelmarkAppCore", Visible, Hidden, Transparent)

BEGIN_OBJECT_CLASS(UQKCompareMeshesToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(Preset, CPF_Edit)
    OBJECT_PROPERTY(bShowRemoved, CPF_Edit)
    OBJECT_PROPERTY(bShowAdded, CPF_Edit)
    OBJECT_PROPERTY(ShowA, CPF_Edit)
    OBJECT_PROPERTY(ShowB, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKCompareMeshesTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(TargetMeshes)
    OBJECT_PROPERTY(CompareTarget)
    OBJECT_PROPERTY(CompareReference)
    OBJECT_PROPERTY(TargetCopy)
    OBJECT_PROPERTY(ReferenceCopy)
    OBJECT_PROPERTY(TargetPreview)
    OBJECT_PROPERTY(ReferencePreview)
    OBJECT_PROPERTY(TransparentObjMaterial)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKCompareMeshesToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

namespace
{
constexpr int ShiftModifier = FQKModifierInputTargets::ShiftModifierID;
constexpr int CtrlModifier = FQKModifierInputTargets::CtrlModifierID;

// The values of the four display settings that one preset stands for.
struct FPresetDisplay
{
    EQKCompareMeshToolDisplayMode ShowA;
    EQKCompareMeshToolDisplayMode ShowB;
    bool bShowRemoved;
    bool bShowAdded;
};

// Returns false for Custom and LastPreset and leaves Out unwritten, so the caller must test the
// result before reading it.
bool PresetDisplay(EQKCompareMeshToolPreset Preset, FPresetDisplay& Out)
{
    using enum EQKCompareMeshToolDisplayMode;
    switch (Preset)
    {
    case EQKCompareMeshToolPreset::Original: Out = {Visible, Hidden, false, false}; return true;
    case EQKCompareMeshToolPreset::Reference: Out = {Hidden, Visible, false, false}; return true;
    case EQKCompareMeshToolPreset::Added: Out = {Visible, Hidden, false, true}; return true;
    case EQKCompareMeshToolPreset::Removed: Out = {Hidden, Visible, true, false}; return true;
    case EQKCompareMeshToolPreset::Deltas: Out = {Transparent, Hidden, true, true}; return true;
    default: return false;
    }
}

void ShowCopy(UPreviewMesh* Copy, EQKCompareMeshToolDisplayMode Mode, UMaterialInterface* Transparent)
{
    if (!Copy)
        return;
    if (Mode == EQKCompareMeshToolDisplayMode::Transparent)
    {
        Copy->SetOverrideRenderMaterial(Transparent);
        Copy->SetVisible(true);
    }
    else if (Mode == EQKCompareMeshToolDisplayMode::Visible || Mode == EQKCompareMeshToolDisplayMode::Hidden)
    {
        // Clears the override that an earlier Transparent mode may have left, so the copy shows
        // its own materials again.
        Copy->ClearOverrideRenderMaterial();
        Copy->SetVisible(Mode == EQKCompareMeshToolDisplayMode::Visible);
    }
}

// Gives the part of First that lies outside Second, so the order of the arguments matters. If the
// boolean fails, an empty mesh is returned instead of a partial result.
FDynamicMesh3 Difference(const FDynamicMesh3& First, const FDynamicMesh3& Second)
{
    FDynamicMesh3 Result;
    UE::Geometry::FMeshBoolean Boolean(&First, &Second, &Result, UE::Geometry::EMeshBooleanOperation::Difference);
    if (!Boolean.Compute().Succeeded())
        return FDynamicMesh3();
    return Result;
}
} // namespace

bool UQKCompareMeshesToolBuilder::CanBuildTool(const FToolBuilderState&) const
{
    int32 Count = 0;
    // The call fills Count, and && runs it before Count is compared, so the two tests must keep
    // this order.
    return QK::ClassifyMeshSOSelection(&Count) == int32(QK::EMeshSOSelectionClass::SeveralMeshes) && Count == 2;
}

UInteractiveTool* UQKCompareMeshesToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKCompareMeshesTool>(SceneState.ToolManager);
    Tool->TargetWorld = SceneState.World;
    // The order of the selection sets the roles: Setup takes the first mesh as the target and the
    // second as the reference.
    for (UDynamicMeshSO* Object : QK::GetSelectedMeshSOs())
        Tool->TargetMeshes.push_back(Object);
    return Tool;
}

void UQKCompareMeshesTool::RegisterActions(FInteractiveToolActionSet& ActionSet)
{
    // Only writes the setting; the watcher registered in Setup sees the change and applies the
    // preset.
    const auto SetPreset = [this](EQKCompareMeshToolPreset Preset) {
        if (Settings)
            Settings->Preset = Preset;
    };
    ActionSet.RegisterAction(this, 10100, "CyclePreset", LOCTEXT("CyclePreset", "CyclePreset"),
                             LOCTEXT("CyclePresetTooltip", "Cycle through Presets"), EModifierKey::None, EKeys::Q, [this, SetPreset]() {
                                 if (!Settings)
                                     return;
                                 // Steps through 1 to 5 and skips 0, which is Custom in the listed
                                 // order: from 5, (5 + 1) % 6 is 0, which becomes 1. The 6 has to
                                 // change if presets are added.
                                 const int32 Next = (int32(Settings->Preset) + 1) % 6;
                                 SetPreset(EQKCompareMeshToolPreset(Next == 0 ? 1 : Next));
                             });
    ActionSet.RegisterAction(this, 10200, "CycleShowLeft", LOCTEXT("CycleShowLeft", "CycleShowLeft"),
                             LOCTEXT("CycleShowLeftTooltip", "Hide the Reference and show the Target"), EModifierKey::None, EKeys::Left,
                             [SetPreset]() { SetPreset(EQKCompareMeshToolPreset::Original); });
    ActionSet.RegisterAction(this, 10201, "CycleShowRight", LOCTEXT("CycleShowRight", "CycleShowRight"),
                             LOCTEXT("CycleShowRightTooltip", "Hide the Target and show the Reference"), EModifierKey::None, EKeys::Right,
                             [SetPreset]() { SetPreset(EQKCompareMeshToolPreset::Reference); });
}

// Places the preview with TargetTransform, which must be set beforehand. The reference's previews
// use it too, so both meshes are shown in one common frame whatever the reference's own transform
// is.
UPreviewMesh* UQKCompareMeshesTool::MakePreview(bool bDefaultMaterial)
{
    auto* Preview = NewObject<UPreviewMesh>(this);
    Preview->CreateInWorld(TargetWorld.Get(), TargetTransform);
    ConfigurePreviewMeshComponent(Preview, bDefaultMaterial, true, false);
    return Preview;
}

void UQKCompareMeshesTool::Setup()
{
    UInteractiveTool::Setup();
    QK::AddShiftCtrlInputBehaviors(this, this, this, this);

    Settings = NewObject<UQKCompareMeshesToolSettings>(this);
    AddToolPropertySource(Settings.Get());
    // Restoring before the watchers are registered makes the saved values their starting point.
    Settings->RestoreProperties(this, FString());
    // With a wrong count or a null mesh, the tool asks to be cancelled and Setup stops with no
    // previews made. UpdateVisibility and Shutdown test their pointers for this reason.
    if (TargetMeshes.size() != 2 || !TargetMeshes[0] || !TargetMeshes[1])
    {
        GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Cancel, true,
                                                         LOCTEXT("IncorrentTargetCount", "Compare Tool only works with 2 Meshes"));
        return;
    }
    CompareTarget = TargetMeshes[0];
    CompareReference = TargetMeshes[1];

    TransparentObjMaterial = ToolSetupUtil::GetSimpleCustomMaterial(FLinearColor(0.0606f, 0.309f, 0.842f, 1.0f), this);
    if (TransparentObjMaterial)
    {
        TransparentObjMaterial->SetScalarParameterValue(FName(MaterialParameterNames::Opacity), 0.25f);
        TransparentObjMaterial->bTwoSided = true;
    }
    // Has to come before the first MakePreview call, which reads it.
    TargetTransform = CompareTarget->GetTransform();

    TargetCopy = MakePreview(true);
    ReferenceCopy = MakePreview(true);
    CompareTarget->ProcessMesh([this](const FDynamicMesh3& Mesh) { TargetCopy->UpdatePreview(&Mesh); });
    CompareReference->ProcessMesh([this](const FDynamicMesh3& Mesh) { ReferenceCopy->UpdatePreview(&Mesh); });
    // The copies stand in for the originals, which are hidden below so that the two do not
    // overlap. UpdateVisibility brings back the ones the settings ask for.
    TargetCopy->SetVisible(false);
    ReferenceCopy->SetVisible(false);
    CompareTarget->SetVisible(false);
    CompareReference->SetVisible(false);

    // The green preview gets the target's volume outside the reference and follows bShowRemoved;
    // the red one gets the reference's volume outside the target and follows bShowAdded.
    TargetPreview = MakePreview(false);
    TargetPreview->SetMaterial(ToolSetupUtil::GetSimpleCustomMaterial(FLinearColor(0.1f, 0.9f, 0.1f, 1.0f), this));
    ReferencePreview = MakePreview(false);
    ReferencePreview->SetMaterial(ToolSetupUtil::GetSimpleCustomMaterial(FLinearColor(0.9f, 0.1f, 0.1f, 1.0f), this));

    // Runs when a display setting is changed by hand. Writing Custom also changes the watched
    // Preset, whose watcher returns at once for that value, so the hand-made choice is kept.
    const auto ToCustom = [this](auto) {
        UpdateVisibility();
        Settings->Preset = EQKCompareMeshToolPreset::Custom;
    };
    Settings->WatchProperty<bool>(Settings->bShowRemoved, ToCustom);
    Settings->WatchProperty<bool>(Settings->bShowAdded, ToCustom);
    Settings->WatchProperty<EQKCompareMeshToolDisplayMode>(Settings->ShowA, ToCustom);
    Settings->WatchProperty<EQKCompareMeshToolDisplayMode>(Settings->ShowB, ToCustom);
    Settings->WatchProperty<EQKCompareMeshToolPreset>(Settings->Preset, [this](EQKCompareMeshToolPreset Preset) {
        if (Preset == EQKCompareMeshToolPreset::Custom)
            return;
        ApplyPreset(Preset);
        // Brings the watchers up to date with the four settings just written. Without it they
        // would call ToCustom and the chosen preset would fall back to Custom.
        Settings->SilentUpdateWatched();
    });
    // A restored preset is applied directly, so the display settings agree with it from the start.
    if (Settings->Preset != EQKCompareMeshToolPreset::Custom)
    {
        ApplyPreset(Settings->Preset);
        Settings->SilentUpdateWatched();
    }
    ComputeDifferences();
    // Needed for a restored Custom preset, where ApplyPreset was skipped and the copies are still
    // hidden.
    UpdateVisibility();
}

void UQKCompareMeshesTool::ComputeDifferences()
{
    // The calls are nested so that both meshes are at hand together. The two booleans use the mesh
    // coordinates as they are, so moving an object in the scene does not count as a difference.
    CompareTarget->ProcessMesh([this](const FDynamicMesh3& Target) {
        CompareReference->ProcessMesh([&](const FDynamicMesh3& Reference) {
            TargetPreview->UpdatePreview(Difference(Target, Reference));
            ReferencePreview->UpdatePreview(Difference(Reference, Target));
        });
    });
}

void UQKCompareMeshesTool::ApplyPreset(EQKCompareMeshToolPreset Preset)
{
    FPresetDisplay Display;
    // For a value without a display entry the four settings stay as they are, and the previews are
    // still refreshed from them.
    if (Settings && PresetDisplay(Preset, Display))
    {
        Settings->ShowA = Display.ShowA;
        Settings->ShowB = Display.ShowB;
        Settings->bShowRemoved = Display.bShowRemoved;
        Settings->bShowAdded = Display.bShowAdded;
    }
    UpdateVisibility();
}

void UQKCompareMeshesTool::UpdateVisibility()
{
    if (!Settings)
        return;
    if (TargetPreview)
        TargetPreview->SetVisible(Settings->bShowRemoved);
    if (ReferencePreview)
        ReferencePreview->SetVisible(Settings->bShowAdded);
    ShowCopy(TargetCopy.Get(), Settings->ShowA, TransparentObjMaterial.Get());
    ShowCopy(ReferenceCopy.Get(), Settings->ShowB, TransparentObjMaterial.Get());
}

void UQKCompareMeshesTool::Shutdown(EToolShutdownType ShutdownType)
{
    UInteractiveTool::Shutdown(ShutdownType);
    // Stores the settings that RestoreProperties reads back in Setup the next time the tool runs.
    if (Settings)
        Settings->SaveProperties(this, FString());
    TargetMeshes.clear();
    // The originals reappear whatever the shutdown type, since the tool changes only their
    // visibility. Both pointers are null if Setup stopped early.
    if (CompareTarget)
        CompareTarget->SetVisible(true);
    if (CompareReference)
        CompareReference->SetVisible(true);
    // Loops over the addresses of the members, so that each can be set to null after its preview
    // is disconnected.
    for (TObjectPtr<UPreviewMesh>* Preview : {&TargetCopy, &ReferenceCopy, &TargetPreview, &ReferencePreview})
    {
        if (*Preview)
            (*Preview)->Disconnect();
        *Preview = nullptr;
    }
}

void UQKCompareMeshesTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(Settings.Get());
    // The defaults are a preset with its own display settings: show them, and keep the watchers
    // from reading the four written settings as a change by hand.
    if (!Settings)
        return;
    UpdateVisibility();
    Settings->SilentUpdateWatched();
}

// Both behaviours added in Setup report here, using the IDs that AddShiftCtrlInputBehaviors
// registers.
void UQKCompareMeshesTool::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    if (ModifierID == ShiftModifier)
        bShiftDown = bIsOn;
    else if (ModifierID == CtrlModifier)
        bCtrlDown = bIsOn;
}

#undef LOCTEXT_NAMESPACE
