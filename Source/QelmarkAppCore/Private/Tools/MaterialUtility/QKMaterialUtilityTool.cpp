// The material utility tool: set-up, the "Create Material" command and the material state the
// panel shows.

#include "Tools/MaterialUtility/QKMaterialUtilityTool.h"

#include "Engine/World.h"
#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "Tools/QKToolTargets.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

#include <algorithm>

// Creates a flat-coloured, single-material set for one mesh object and swaps it in as an undoable
// step. The builder hands the tool its world and mesh, Setup creates and restores the settings,
// and ApplyOperation turns those settings into an image, a material and a set. The bHasMaterialSet
// and CurrentTexture fields are a cached view of the mesh's present material, refreshed at set-up,
// on each tick and after an apply. Without a target mesh, Setup stops before creating Settings, so
// later methods test that pointer.
IMPLEMENT_ENUM(EQKMaterialUtilityOperation, "QelmarkAppCore", CreateNew)
IMPLEMENT_ENUM(EQKNewMaterialType, "QelmarkAppCore", BaseColor)

BEGIN_OBJECT_CLASS(UQKMaterialUtilityToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(Operation, CPF_Edit)
    OBJECT_PROPERTY(NewMaterialType, CPF_Edit)
    OBJECT_PROPERTY(BaseColorRGB, CPF_Edit)
    OBJECT_PROPERTY(BaseColorAlpha, CPF_Edit)
    OBJECT_PROPERTY(TextureSize, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKMaterialUtilityTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(TargetMeshSO)
    OBJECT_PROPERTY(Settings)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKMaterialUtilityToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKMaterialUtilityTool"

namespace
{
/** An N × N BGRA8 sRGB image of one colour (no texels for N <= 0). */
FImage FilledImage(int32 Size, FColor Colour)
{
    FImage Image;
    Image.Init(std::max(Size, 0), std::max(Size, 0), ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    // Four bytes per texel, written blue first to match BGRA8; the + 3 keeps the last write inside
    // the buffer and lets an empty image skip the loop.
    for (size_t Texel = 0; Texel + 3 < Image.RawData.size(); Texel += 4)
    {
        Image.RawData[Texel] = Colour.B;
        Image.RawData[Texel + 1] = Colour.G;
        Image.RawData[Texel + 2] = Colour.R;
        Image.RawData[Texel + 3] = Colour.A;
    }
    return Image;
}
} // namespace

void UQKMaterialUtilityTool::Setup()
{
    SetToolDisplayName(LOCTEXT("ToolName", "Material Utility"));
    if (!TargetMeshSO)
        return;
    UpdateCurrentMaterialInfo();
    AllowedTextureSizes.clear();
    // Doubling from 64 to 8192 gives eight sizes, and 1024, the fallback in
    // KeepTextureSizeAllowed, is one of them.
    for (int32 Size = 64; Size <= 8192; Size *= 2)
        AllowedTextureSizes.push_back(Size);
    Settings = NewObject<UQKMaterialUtilityToolSettings>(this);
    Settings->RestoreProperties(this);
    // Has to follow both the list above and RestoreProperties: a restored size can be checked only
    // once the list is filled, and restoring later could bring back a size outside it.
    KeepTextureSizeAllowed();
    AddToolPropertySource(Settings.Get());
    GetToolManager()->DisplayMessage(
        LOCTEXT("ToolMessage", "Create a new material for the selected object. Press Apply to create and assign it "
                               "(replacing any existing material)."),
        EToolMessageLevel::UserNotification);
}

void UQKMaterialUtilityTool::Shutdown(EToolShutdownType ShutdownType)
{
    // Settings is null when Setup found no target mesh, and then there is nothing to save.
    if (Settings)
        Settings->SaveProperties(this);
    UInteractiveTool::Shutdown(ShutdownType);
}

void UQKMaterialUtilityTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    // Polling each tick keeps the shown state right when the material set changes by another
    // route, such as undo.
    if (TargetMeshSO)
        UpdateCurrentMaterialInfo();
}

void UQKMaterialUtilityTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(Settings.Get());
    // The reset writes the texture size too, so the size is checked against the list again.
    KeepTextureSizeAllowed();
}

void UQKMaterialUtilityTool::KeepTextureSizeAllowed()
{
    // A size outside the list becomes 1024: a stored 1000 would turn into 1024, while 2048 stays.
    if (Settings && std::find(AllowedTextureSizes.begin(), AllowedTextureSizes.end(), Settings->TextureSize) ==
                        AllowedTextureSizes.end())
        Settings->TextureSize = 1024;
}

bool UQKMaterialUtilityTool::CanApply() const
{
    return TargetMeshSO && Settings && Settings->Operation == EQKMaterialUtilityOperation::CreateNew;
}

void UQKMaterialUtilityTool::ApplyOperation()
{
    // Repeats the test the panel's button uses, so a direct call without a target or settings does
    // nothing.
    if (!CanApply())
        return;
    FColor Fill = Settings->BaseColorRGB.ToFColorSRGB();
    // Alpha comes from its own integer setting and replaces whatever the colour conversion
    // produced; the clamp keeps the cast to a byte from wrapping, so 300 becomes 255 instead of
    // 44.
    Fill.A = uint8(std::clamp(Settings->BaseColorAlpha, 0, 255));
    // Read before the swap, since the undo change needs the old set; it may be null when the mesh
    // had no materials.
    UZVMaterialSet* Before = TargetMeshSO->GetMaterialSet();
    // A new set is built instead of editing the current one, so Before keeps its contents for
    // undo. All materials of the old set are replaced by this single one.
    auto* NewSet = NewObject<UZVMaterialSet>(TargetMeshSO.Get());
    auto* Material = NewObject<UZVMaterial>(NewSet);
    Material->MaterialType = EZVMaterialType::BaseColorOnly;
    Material->BaseColorImage = FilledImage(Settings->TextureSize, Fill);
    NewSet->Materials.push_back(Material);

    BeginUndoTransaction(LOCTEXT("MaterialUtility", "Create Material"));
    TargetMeshSO->SetMaterialSet(NewSet);
    AppendUndoChange(TargetMeshSO.Get(), std::make_unique<FQKMaterialUtility_SetMaterialSetChange>(Before, NewSet),
                     LOCTEXT("MaterialUtilityMatSet", "Create Material"), true);
    EndUndoTransaction();
    UpdateCurrentMaterialInfo();
    GetToolManager()->DisplayMessage(LOCTEXT("CreatedMsg", "New material created and assigned."),
                                     EToolMessageLevel::UserNotification);
}

void UQKMaterialUtilityTool::UpdateCurrentMaterialInfo()
{
    const UZVMaterialSet* Set = TargetMeshSO ? TargetMeshSO->GetMaterialSet() : nullptr;
    bHasMaterialSet = Set != nullptr;
    // Only the first material is looked at; a missing set, an empty one or a null first entry
    // gives 0 x 0.
    const UZVMaterial* First = Set && !Set->Materials.empty() ? Set->Materials.front().Get() : nullptr;
    CurrentTextureWidth = First ? First->BaseColorImage.SizeX : 0;
    CurrentTextureHeight = First ? First->BaseColorImage.SizeY : 0;
}

bool UQKMaterialUtilityToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

UInteractiveTool* UQKMaterialUtilityToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKMaterialUtilityTool>(SceneState.ToolManager);
    Tool->TargetWorld = SceneState.World;
    // The selection is looked up again here instead of being carried over from CanBuildTool; Setup
    // copes with a null result.
    Tool->TargetMeshSO = QK::GetSingleSelectedMeshSO();
    return Tool;
}

#undef LOCTEXT_NAMESPACE
