// The texture utility tool: set-up and fix-ups of its settings, the size lists, and the four
// operations with their undo records.

#include "Tools/TextureUtility/QKTextureUtilityTool.h"

#include "Changes/MeshReplacementChange.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "InteractiveToolManager.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "Tools/QKToolTargets.h"
#include "Tools/TexturePaint/QKRuntimeBaseTextureEditTool.h"
#include "Tools/TexturePaint/QKTexelColor.h"
#include "Tools/TexturePaint/QKTextureEditChanges.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Changes the base colour texture of a mesh's first material by enlarging, resampling, filling or
// setting its alpha, and for Expand rescales the UVs to match. The builder hands over the selected
// mesh; Setup then builds the size lists, restores the saved settings and corrects them against
// those lists. OnTick keeps the cached texture size current, and CanApplyOperation judges the
// settings by that cache. ApplyOperation computes the new image first, then makes its changes
// inside one undo transaction and refreshes the cache.
IMPLEMENT_ENUM(EQKTextureUtilityOperation, "QelmarkAppCore", Expand, Resize, Clear, SetAlpha)

BEGIN_OBJECT_CLASS(UQKTextureUtilityToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(Operation, CPF_Edit)
    OBJECT_PROPERTY(ExpandTextureSize, CPF_Edit)
    OBJECT_PROPERTY(ResizeTextureSize, CPF_Edit)
    OBJECT_PROPERTY(bAutoUVUnsetTriangles, CPF_Edit)
    OBJECT_PROPERTY(FillColor, CPF_Edit)
    OBJECT_PROPERTY(FillAlpha, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKTextureUtilityTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(TargetMeshSO)
    OBJECT_PROPERTY(Settings)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKTextureUtilityToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKTextureUtilityTool"

namespace
{
// The size lists double from MinSize up to MaxSize, giving eight sizes: 64, 128, 256, 512, 1024,
// 2048, 4096 and 8192.
constexpr int32 MinSize = 64;
constexpr int32 MaxSize = 8192;

bool Contains(const std::vector<int32>& List, int32 Value) { return std::find(List.begin(), List.end(), Value) != List.end(); }

// Null when the object, its set or the set's first entry is missing. ApplyOperation pairs this
// slot with material ID 0 when it scales UVs, so the two have to change together.
UZVMaterial* FirstMaterial(UDynamicMeshSO* Object)
{
    UZVMaterialSet* Set = Object ? Object->GetMaterialSet() : nullptr;
    return Set && !Set->Materials.empty() ? Set->Materials[0].Get() : nullptr;
}

// The operations below write texels as four bytes each, so they need this layout. An image already
// in it is returned as a copy, leaving the material's own image untouched.
FImage ToBGRA8SRGB(const FImage& Image)
{
    if (Image.Format == ERawImageFormat::BGRA8 && Image.GammaSpace == EGammaSpace::sRGB)
        return Image;
    FImage Converted;
    Image.CopyTo(Converted, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    return Converted;
}
} // namespace

bool UQKTextureUtilityToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

UInteractiveTool* UQKTextureUtilityToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKTextureUtilityTool>(SceneState.ToolManager);
    // The target has to be in place before Setup, which stops early without one and then creates
    // no settings.
    Tool->TargetWorld = SceneState.World;
    Tool->TargetMeshSO = QK::GetSingleSelectedMeshSO();
    return Tool;
}

// Caches the first material's texture size, 0 by 0 if there is no material, and reports whether it
// differs from the last one seen. OnTick relies on the result to rebuild the list only after a
// change.
bool UQKTextureUtilityTool::UpdateTextureDimensions()
{
    const UZVMaterial* Material = FirstMaterial(TargetMeshSO.Get());
    const int32 Width = Material ? Material->BaseColorImage.SizeX : 0;
    const int32 Height = Material ? Material->BaseColorImage.SizeY : 0;
    const bool bChanged = Width != CurrentTextureWidth || Height != CurrentTextureHeight;
    CurrentTextureWidth = Width;
    CurrentTextureHeight = Height;
    return bChanged;
}

void UQKTextureUtilityTool::UpdateExpandSizeOptions()
{
    const int32 Largest = std::max(CurrentTextureWidth, CurrentTextureHeight);
    ExpandSizeOptions.clear();
    for (int32 Size = MinSize; Size <= MaxSize; Size *= 2)
        if (Size > Largest)
            ExpandSizeOptions.push_back(Size);
    // Settings is still null when Setup first calls this, hence the test. With an empty list the
    // setting is left as it is.
    if (Settings && !ExpandSizeOptions.empty() && !Contains(ExpandSizeOptions, Settings->ExpandTextureSize))
        Settings->ExpandTextureSize = ExpandSizeOptions.front();
}

// Brings restored or reset values in line with the current texture and mesh. Both size lists and
// bHasUnsetUVTriangles must be worked out beforehand, and Settings must exist.
void UQKTextureUtilityTool::ApplySettingsFixUps(bool bFromReset)
{
    if (!ExpandSizeOptions.empty() && !Contains(ExpandSizeOptions, Settings->ExpandTextureSize))
        Settings->ExpandTextureSize = ExpandSizeOptions.front();
    if (!Contains(ResizeSizeOptions, Settings->ResizeTextureSize))
    {
        const int32 Largest = std::max(CurrentTextureWidth, CurrentTextureHeight);
        // Applies only when the stored size is not in the list. A 600 x 1000 texture then gives
        // 1000 at set-up, but 1024 after a reset or when there is no texture.
        Settings->ResizeTextureSize = !bFromReset && Largest > 0 ? Largest : 1024;
    }
    if (!bHasUnsetUVTriangles)
        Settings->bAutoUVUnsetTriangles = false;
}

void UQKTextureUtilityTool::Setup()
{
    SetToolDisplayName(LOCTEXT("ToolName", "Texture Utility"));
    if (!TargetMeshSO)
        return;
    // The texture size comes first because the expand list is derived from it.
    UpdateTextureDimensions();
    UpdateExpandSizeOptions();
    ResizeSizeOptions.clear();
    for (int32 Size = MinSize; Size <= MaxSize; Size *= 2)
        ResizeSizeOptions.push_back(Size);
    // Worked out once here; the panel and the fix-ups both read it. The scan stops at the first
    // unset triangle, and a mesh without a UV layer leaves the flag false.
    bHasUnsetUVTriangles = false;
    TargetMeshSO->ProcessMesh([this](const UE::Geometry::FDynamicMesh3& Mesh) {
        const auto* UVs = Mesh.HasAttributes() ? Mesh.Attributes()->GetUVLayer(0) : nullptr;
        if (!UVs)
            return;
        for (int32 Triangle : Mesh.TriangleIndicesItr())
            if (!UVs->IsSetTriangle(Triangle))
            {
                bHasUnsetUVTriangles = true;
                return;
            }
    });
    Settings = NewObject<UQKTextureUtilityToolSettings>(this);
    // Saved values may come from a session with another texture, so the fix-ups must follow the
    // restore. Run the other way round, the restore would overwrite the corrections.
    Settings->RestoreProperties(this);
    ApplySettingsFixUps(false);
    AddToolPropertySource(Settings.Get());
    if (UInteractiveToolManager* Manager = GetToolManager())
        Manager->DisplayMessage(LOCTEXT("ToolMessage", "Expand enlarges the texture canvas (UVs shift into the lower-left); Resize "
                                                       "resamples the whole texture to a new resolution. Press Apply to update the model."),
                                EToolMessageLevel::UserNotification);
}

void UQKTextureUtilityTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    // Polling also catches size changes made outside ApplyOperation, such as an undo of it.
    if (TargetMeshSO && UpdateTextureDimensions())
        UpdateExpandSizeOptions();
}

void UQKTextureUtilityTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (Settings)
        Settings->SaveProperties(this);
    UInteractiveTool::Shutdown(ShutdownType);
}

void UQKTextureUtilityTool::ResetSettingsToDefaults()
{
    if (!Settings)
        return;
    ZV::ResetPropertySetToDefaults(Settings.Get());
    // Copies the fill colour from the class defaults explicitly, so its reset does not depend on
    // what the general reset covers.
    Settings->FillColor = GetDefault<UQKTextureUtilityToolSettings>()->FillColor;
    ApplySettingsFixUps(true);
}

bool UQKTextureUtilityTool::CanApplyOperation() const
{
    if (!Settings || !TargetMeshSO)
        return false;
    const int32 Largest = std::max(CurrentTextureWidth, CurrentTextureHeight);
    switch (Settings->Operation)
    {
    case EQKTextureUtilityOperation::Expand:
        // A missing texture can be expanded too: ApplyOperation then creates a white one of the
        // chosen size.
        return Largest == 0 || Largest < Settings->ExpandTextureSize;
    case EQKTextureUtilityOperation::Resize:
        // The result is square, so a 2048 x 1024 texture may still be resized to 2048; only an
        // exact match on both sides has nothing to do.
        return Settings->ResizeTextureSize != CurrentTextureWidth || Settings->ResizeTextureSize != CurrentTextureHeight;
    case EQKTextureUtilityOperation::Clear:
    case EQKTextureUtilityOperation::SetAlpha:
        return CurrentTextureWidth > 0 && CurrentTextureHeight > 0;
    }
    return false;
}

void UQKTextureUtilityTool::ApplyOperation()
{
    if (!TargetMeshSO || !Settings || !CanApplyOperation())
        return;
    const EQKTextureUtilityOperation Operation = Settings->Operation;
    const int32 W = CurrentTextureWidth, H = CurrentTextureHeight;
    const bool bHaveTexture = W >= 1 && H >= 1;
    // N matters only to Expand and Resize. Clear and SetAlpha keep the present width and height.
    const int32 N = Operation == EQKTextureUtilityOperation::Expand ? Settings->ExpandTextureSize : Settings->ResizeTextureSize;

    UZVMaterialSet* OldSet = TargetMeshSO->GetMaterialSet();
    UZVMaterialSet* NewSet = nullptr;
    UZVMaterial* Material = FirstMaterial(TargetMeshSO.Get());
    // The new set is only built here and is attached inside the transaction below, together with
    // its undo record. OldSet is kept so that record can put the earlier set back.
    if (!Material)
    {
        NewSet = NewObject<UZVMaterialSet>(TargetMeshSO.Get());
        Material = NewObject<UZVMaterial>(NewSet);
        NewSet->Materials.push_back(Material);
    }
    // This is a reference to the material's image, so Result has to be finished before that image
    // is moved out below.
    const FImage& Image = Material->BaseColorImage;

    FImage Result;
    switch (Operation)
    {
    case EQKTextureUtilityOperation::Expand:
        if (bHaveTexture)
        {
            const FImage Source = ToBGRA8SRGB(Image);
            Result = QK::MakeFilledImage(N, N, 0xFFFFFFFFu);
            // Rows are copied one at a time because the strides differ. Going from 512 to 2048
            // wide, row 1 is read at byte 2048 and written at byte 8192, 2048 bytes long; the rest
            // of the row stays white.
            const int32 Rows = std::min(Source.SizeY, N), Columns = std::min(Source.SizeX, N);
            for (int32 Row = 0; Row < Rows && Source.IsDataValid(); ++Row)
                std::memcpy(&Result.RawData[size_t(Row) * size_t(N) * 4], &Source.RawData[size_t(Row) * size_t(Source.SizeX) * 4],
                            size_t(Columns) * 4);
        }
        else
            Result = QK::MakeFilledImage(N, N, 0xFFFFFFFFu);
        break;
    case EQKTextureUtilityOperation::Resize:
        // White is also the result when there is no texture or the resampling fails.
        if (!bHaveTexture || !Image.ResizeTo(Result, N, N, ERawImageFormat::BGRA8, EGammaSpace::sRGB))
            Result = QK::MakeFilledImage(N, N, 0xFFFFFFFFu);
        break;
    case EQKTextureUtilityOperation::Clear:
    {
        // Alpha comes from FillAlpha; the alpha stored in FillColor is ignored.
        const FColor Fill = QK::LinearToTexelColor(
            FLinearColor(Settings->FillColor.R, Settings->FillColor.G, Settings->FillColor.B, Settings->FillAlpha), true);
        uint32 Packed = 0;
        // Copying raw bytes in here and out again in MakeFilledImage keeps the channel order
        // whatever the machine's byte order.
        std::memcpy(&Packed, &Fill, sizeof(Packed));
        Result = QK::MakeFilledImage(W, H, Packed);
        break;
    }
    case EQKTextureUtilityOperation::SetAlpha:
    {
        Result = ToBGRA8SRGB(Image);
        // Rounds to the nearest byte value: 0.5 gives 127.5, stored as 128. The clamp keeps values
        // outside 0 to 1 from wrapping in uint8.
        const uint8 Alpha = uint8(std::clamp<long>(std::lround(Settings->FillAlpha * 255.0), 0, 255));
        // Alpha is the fourth byte of each BGRA texel, so this writes bytes 3, 7, 11 and so on.
        for (size_t Byte = 3; Byte < Result.RawData.size(); Byte += 4)
            Result.RawData[Byte] = Alpha;
        break;
    }
    }

    const bool bExpand = Operation == EQKTextureUtilityOperation::Expand;
    // Share of the new canvas that the old texture covers: 1024 x 512 expanded to 2048 gives 0.5
    // and 0.25. Without a texture both stay 1 and the UVs keep their values.
    const double ScaleU = bExpand && W >= 1 ? double(W) / N : 1.0;
    const double ScaleV = bExpand && W >= 1 && H >= 1 ? double(H) / N : 1.0;

    BeginUndoTransaction(LOCTEXT("TextureUtility", "Texture Utility"));
    if (bExpand)
    {
        // The mesh edit may compact the mesh and renumber its elements, so a selection held by id
        // has to go first.
        if (TargetMeshSO->HasElementSelection())
            if (std::unique_ptr<FToolCommandChange> Cleared = TargetMeshSO->ClearElementSelection())
                AppendUndoChange(TargetMeshSO.Get(), std::move(Cleared), LOCTEXT("ClearSelection", "Clear Selection"), false);
        std::shared_ptr<UE::Geometry::FDynamicMesh3> Before, After;
        const bool bAutoUV = Settings->bAutoUVUnsetTriangles;
        TargetMeshSO->EditMesh([&](UE::Geometry::FDynamicMesh3& Mesh) {
            // Full copies before and after the edit make the undo record independent of any
            // renumbering in between.
            Before = std::make_shared<UE::Geometry::FDynamicMesh3>(Mesh);
            QK::ScaleUVsForExpandedTexture(Mesh, ScaleU, ScaleV, bAutoUV, 0);
            After = std::make_shared<UE::Geometry::FDynamicMesh3>(Mesh);
        });
        AppendUndoChange(TargetMeshSO->GetDynamicMeshComponent(), std::make_unique<FMeshReplacementChange>(Before, After),
                         LOCTEXT("TextureUtilityMesh", "Texture Utility (UVs)"), true);
    }
    if (NewSet)
    {
        TargetMeshSO->SetMaterialSet(NewSet);
        AppendUndoChange(TargetMeshSO.Get(), std::make_unique<FQKTextureUtility_SetMaterialSetChange>(OldSet, NewSet),
                         LOCTEXT("TextureUtilityMatSet", "Texture Utility (MaterialSet)"), true);
    }
    auto ImageChange = std::make_unique<FQKTextureUtility_ZVMaterialBaseColorChange>();
    // Moves the old image into the undo record instead of copying it. From here on Image no longer
    // holds the old texels.
    ImageChange->Before = std::move(Material->BaseColorImage);
    Material->BaseColorImage = std::move(Result);
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
        Scene->UpdateMaterialInstance(Material);
    // Must be a copy, since the material goes on using its image.
    ImageChange->After = Material->BaseColorImage;
    AppendUndoChange(Material, std::move(ImageChange), LOCTEXT("TextureUtilityImage", "Texture Utility (Image)"), true);
    EndUndoTransaction();

    // Refreshed at once rather than on the next tick. After expanding 1024 to 2048 the list
    // becomes 4096 and 8192, and the target size moves on to 4096.
    UpdateTextureDimensions();
    UpdateExpandSizeOptions();
    // Indexed by the operation's value, so the order must match the enum: Expand, Resize, Clear,
    // SetAlpha.
    const FText Messages[] = {LOCTEXT("ExpandedMsg", "Texture expanded."), LOCTEXT("ResizedMsg", "Texture resized."),
                              LOCTEXT("ClearedMsg", "Texture cleared."), LOCTEXT("AlphaSetMsg", "Alpha channel set.")};
    if (UInteractiveToolManager* Manager = GetToolManager())
        Manager->DisplayMessage(Messages[size_t(Operation)], EToolMessageLevel::UserNotification);
}

#undef LOCTEXT_NAMESPACE
