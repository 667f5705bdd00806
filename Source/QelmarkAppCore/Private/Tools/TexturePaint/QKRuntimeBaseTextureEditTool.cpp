// The texture-edit base: set-up (preview, working texture, material instance), uploads through
// render commands, commit with undo, slot switches, shut-down and the nested cancel, which asks
// "Discard Edits?" before edits are thrown away.

#include "Tools/TexturePaint/QKRuntimeBaseTextureEditTool.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"

#include "Engine/Texture2D.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "Materials/MaterialRegistry.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "PreviewMesh.h"
#include "QelmarkAppSubsystem.h"
#include "Rendering/RenderCommands.h"
#include "Tools/TexturePaint/QKTextureEditChanges.h"
#include "Tools/TexturePaint/QKTexelChangeList.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cstring>

// Keeps an editable copy of one material slot's base-colour image in TexturePixels and shows it on
// a preview mesh that stands in for the hidden target. Setup fills TexturePixels from the active
// slot, or from a plain fill colour, puts the same pixels in a transient texture and binds that to
// a material instance. Edits change TexturePixels first and then call UpdateTextureRegion or
// UpdateTextureFull, which upload to the texture and mark the copy as modified. CommitTextureEdits
// writes a modified copy back into the slot's material. Slot switches and an accepting shut-down
// must commit before the paint material is released, because the release empties TexturePixels.
BEGIN_OBJECT_CLASS(UQKRuntimeBaseTextureEditTool, "QelmarkAppCore")
    CLASS_FLAGS(CLASS_Abstract)
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(TargetMesh)
    OBJECT_PROPERTY(SourceMaterial)
    OBJECT_PROPERTY(SourceZVMaterials)
    OBJECT_PROPERTY(SourceTextureParamName)
    OBJECT_PROPERTY(InitialTextureWidth)
    OBJECT_PROPERTY(InitialTextureHeight)
    OBJECT_PROPERTY(InitialFillColor)
    OBJECT_PROPERTY(bInitialSRGB)
    OBJECT_PROPERTY(PreviewMesh)
    OBJECT_PROPERTY(ActivePaintTexture)
    OBJECT_PROPERTY(ActivePaintMaterial)
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKRuntimeBaseTextureEditTool"

UQKRuntimeBaseTextureEditTool::UQKRuntimeBaseTextureEditTool() = default;

UMaterialInterface* UQKRuntimeBaseTextureEditTool::LoadSourceMaterial(const FString& Path)
{
    // An empty path gives null without a load. The load accepts any UObject, so the cast is what
    // turns an asset of another class into null.
    return Path.empty() ? nullptr : Cast<UMaterialInterface>(StaticLoadObject(UObject::StaticClass(), nullptr, Path));
}

// Fills the inputs that Setup reads, so it has to run first. InitialSize matters only when the
// active slot has no usable image, and CreatePaintTexture raises it to at least 1.
void UQKRuntimeBaseTextureEditTool::InitializeFromTarget(UWorld* World, UDynamicMeshSO* Target,
                                                         const FString& MaterialPath, int32 InitialSize)
{
    TargetWorld = World;
    TargetMesh = Target;
    // Cleared first, so a target without a material set ends with an empty list, which the rest of
    // the class takes to mean "paint on SourceMaterial".
    SourceZVMaterials.clear();
    if (Target && Target->GetMaterialSet())
        SourceZVMaterials = Target->GetMaterialSet()->Materials;
    SourceMaterial = LoadSourceMaterial(MaterialPath);
    InitialTextureWidth = InitialTextureHeight = InitialSize;
}

void UQKRuntimeBaseTextureEditTool::ShowToolMessage(const FText& Message, EToolMessageLevel Level) const
{
    if (UInteractiveToolManager* Manager = GetToolManager())
        Manager->DisplayMessage(Message, Level);
}

// Reads the size, the pixels and the sRGB flag, so it belongs after CreatePaintTexture, in a
// tool's BuildPaintSurface. A negative result is shown to the user as the missing-UVs warning and
// does not stop the tool.
void UQKRuntimeBaseTextureEditTool::InitializePreviewPaintSurface(FQKPaintSurface& Surface, int32 DirtyTileSize,
                                                                   const FText& MissingUVsMessage)
{
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    if (!Mesh)
        return;
    if (QK::InitializePaintSurface(Surface, *Mesh, TextureWidth, TextureHeight, TexturePixels, bTextureSRGB,
                                   GetPaintMaterialFilter(), 0, DirtyTileSize) < 0)
        ShowToolMessage(MissingUVsMessage, EToolMessageLevel::UserWarning);
}

UPreviewMesh* UQKRuntimeBaseTextureEditTool::GetPreviewMesh() const { return PreviewMesh.Get(); }

// Null covers three cases: no slots (index -1), an index out of range, and a slot that holds no
// material. CreatePaintMaterial answers null by turning to SourceMaterial.
UZVMaterial* UQKRuntimeBaseTextureEditTool::GetActiveMaterial() const
{
    if (ActiveMaterialIndex < 0 || ActiveMaterialIndex >= int32(SourceZVMaterials.size()))
        return nullptr;
    return SourceZVMaterials[size_t(ActiveMaterialIndex)].Get();
}

// ---- Set-up -------------------------------------------------------------------------------------

void UQKRuntimeBaseTextureEditTool::Setup()
{
    if (!TargetMesh || !TargetWorld)
    {
        ShowToolMessage(LOCTEXT("MissingTarget", "Texture Edit Tool requires a target mesh."), EToolMessageLevel::UserError);
        return;
    }
    // Read once. The preview is placed with this transform and hit points are mapped back through
    // the same value, so the two agree for the whole session.
    TargetTransform = TargetMesh->GetTransform();
    PreviewMesh = NewObject<UPreviewMesh>(this);
    // Set before the mesh arrives, because the ray casts in FindPreviewHit need the spatial
    // structure.
    PreviewMesh->bBuildSpatialDataStructure = true;
    PreviewMesh->CreateInWorld(TargetWorld.Get(), TargetTransform);
    TargetMesh->ProcessMesh([this](const UE::Geometry::FDynamicMesh3& Mesh) { PreviewMesh->UpdatePreview(&Mesh); });
    // The preview carries no selection highlight (custom primitive data 0): the renderer would tint
    // it, and a paint preview must show the texture's own colours.
    ConfigurePreviewMeshComponent(PreviewMesh.Get(), false, false, false);

    // An index kept from before is brought into range: with 3 slots, 5 becomes 2 and -1 becomes 0.
    // Without slots it is -1, for which GetActiveMaterial gives null.
    ActiveMaterialIndex = SourceZVMaterials.empty() ? -1 : std::clamp(ActiveMaterialIndex, 0, int32(SourceZVMaterials.size()) - 1);
    // The order matters: the material binds the texture, the preview list takes in the material,
    // and the paint surface reads the finished pixels.
    CreatePaintTexture();
    CreatePaintMaterial();
    UpdatePreviewMaterials();
    if (bPaintTextureReady)
        BuildPaintSurface();
    // Hidden so that it does not overlap the preview; Shutdown makes it visible again.
    TargetMesh->SetVisible(false);
}

// Leaves TexturePixels as rows of TextureWidth texels, TextureHeight of them, with texel (X, Y) at
// Y * TextureWidth + X. The uploads, the commit and the tools index it that way.
void UQKRuntimeBaseTextureEditTool::CreatePaintTexture()
{
    const UZVMaterial* Material = GetActiveMaterial();
    const FImage* Source = Material && Material->BaseColorImage.SizeX > 0 && Material->BaseColorImage.SizeY > 0
                               ? &Material->BaseColorImage
                               : nullptr;
    FImage Converted;
    // The raw bytes are copied as FColor below, so an image in another format or gamma space is
    // converted first. A failed conversion leaves Source null and the plain fill takes over.
    if (Source && (Source->Format != ERawImageFormat::BGRA8 || Source->GammaSpace != EGammaSpace::sRGB))
        Source = Source->CopyTo(Converted, ERawImageFormat::BGRA8, EGammaSpace::sRGB) ? &Converted : nullptr;
    if (Source && Source->IsDataValid())
    {
        TextureWidth = Source->SizeX;
        TextureHeight = Source->SizeY;
        bTextureSRGB = true;
        TexturePixels.resize(size_t(TextureWidth) * size_t(TextureHeight));
        std::memcpy(TexturePixels.data(), Source->RawData.data(), TexturePixels.size() * sizeof(FColor));
    }
    else
    {
        // A size of 0 or less becomes 1, so the texture has at least one texel.
        TextureWidth = std::max(1, InitialTextureWidth);
        TextureHeight = std::max(1, InitialTextureHeight);
        bTextureSRGB = bInitialSRGB;
        TexturePixels.assign(size_t(TextureWidth) * size_t(TextureHeight), InitialFillColor);
    }
    ActivePaintTexture = UTexture2D::CreateTransient(TextureWidth, TextureHeight);
    // Freshly loaded pixels are no edit. CommitTextureEdits therefore skips a slot that was opened
    // but not painted, and an untouched fill is not written into the material.
    bTextureModified = false;
    if (!ActivePaintTexture)
    {
        bPaintTextureReady = false;
        return;
    }
    ActivePaintTexture->bNearestFilter = bUseNearestFilter;
    // The first contents go through the texture's own pixel array and UpdateResource; later edits
    // go through EnqueueUpload.
    std::memcpy(ActivePaintTexture->GetPixels().data(), TexturePixels.data(), TexturePixels.size() * sizeof(FColor));
    ActivePaintTexture->UpdateResource();
}

// Sets bPaintTextureReady at the very end, so each early return leaves the tool showing its
// preview but refusing to paint or commit.
void UQKRuntimeBaseTextureEditTool::CreatePaintMaterial()
{
    bPaintTextureReady = false;
    if (!ActivePaintTexture)
        return;
    // A slot with a material gets a derived instance from the scene subsystem, which
    // ReleasePaintMaterial hands back. Without one, the instance is made from SourceMaterial and
    // has this tool as its outer.
    if (UZVMaterial* Material = GetActiveMaterial())
    {
        UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
        ActivePaintMaterial = Scene ? Scene->CreateDerivedMaterialInstance(Material) : nullptr;
        if (!ActivePaintMaterial)
        {
            UE_LOG(LogTemp, Warning, "UQKRuntimeBaseTextureEditTool: CreateDerivedMaterial failed; paint preview will not be visible.");
            return;
        }
    }
    else if (!SourceMaterial)
    {
        UE_LOG(LogTemp, Warning, "UQKRuntimeBaseTextureEditTool: no SourceMaterial supplied; paint preview will not be visible.");
        return;
    }
    else
    {
        ActivePaintMaterial = UMaterialInstanceDynamic::Create(SourceMaterial.Get(), this);
    }
    ActivePaintMaterial->SetTextureParameterValue(SourceTextureParamName, ActivePaintTexture.Get());
    bPaintTextureReady = true;
}

void UQKRuntimeBaseTextureEditTool::UpdatePreviewMaterials()
{
    if (!PreviewMesh)
        return;
    // Without slots there is one material to show, the paint instance in slot 0.
    if (SourceZVMaterials.empty())
    {
        if (ActivePaintMaterial)
            PreviewMesh->SetMaterial(0, ActivePaintMaterial.Get());
        return;
    }
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    std::vector<UMaterialInterface*> Materials;
    // The list has one entry for each slot, in slot order, because the position is the material
    // index. With 3 slots and index 1 active, entry 1 is the paint instance and the others are the
    // scene's instances. A slot without a material gets the default one, since leaving it out
    // would shift those after it.
    for (int32 Slot = 0; Slot < int32(SourceZVMaterials.size()); ++Slot)
    {
        UMaterialInterface* Material = nullptr;
        if (Slot == ActiveMaterialIndex && ActivePaintMaterial)
            Material = ActivePaintMaterial.Get();
        else if (SourceZVMaterials[size_t(Slot)] && Scene)
            Material = Scene->FindOrCreateMaterialInstance(SourceZVMaterials[size_t(Slot)].Get());
        Materials.push_back(Material ? Material : FMaterialRegistry::Get().GetDefaultSurfaceMaterial());
    }
    PreviewMesh->SetMaterials(Materials);
}

// Drops the working copy without saving it, so edits that should last must be committed
// beforehand. Clearing bPaintTextureReady stops painting until CreatePaintMaterial succeeds again.
void UQKRuntimeBaseTextureEditTool::ReleasePaintMaterial()
{
    if (ActivePaintMaterial && GetActiveMaterial())
        if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
            Scene->ReleaseDerivedMaterialInstance(ActivePaintMaterial.Get());
    ActivePaintMaterial = nullptr;
    ActivePaintTexture = nullptr;
    TexturePixels.clear();
    bPaintTextureReady = false;
}

void UQKRuntimeBaseTextureEditTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (!RenderAPI)
        return;
    CachedCameraState = RenderAPI->GetCameraState();
    CachedViewInfo.InitializeFromRenderAPI(RenderAPI);
}

bool UQKRuntimeBaseTextureEditTool::FindPreviewHit(const FRay& WorldRay, FPreviewMeshRayHit& OutHit) const
{
    return PreviewMesh && PreviewMesh->FindRayIntersection(WorldRay, OutHit);
}

// ---- Uploads ------------------------------------------------------------------------------------

void UQKRuntimeBaseTextureEditTool::EnqueueUpload(int32 X, int32 Y, int32 Width, int32 Height, const char* CommandName)
{
    // The command carries its own copy of the rectangle, so later edits, slot switches and the end
    // of the tool cannot pull the pixels from under it.
    std::vector<FColor> Region(size_t(Width) * size_t(Height));
    // Copied row by row, since the rectangle's rows lie TextureWidth apart in the source but are
    // packed in Region. With a texture 1024 wide, X = 10, Y = 5 and Width = 4, row 2 is read from
    // 7 * 1024 + 10 = 7178 and written at 8. Nothing is checked here: the callers must pass a
    // rectangle inside the texture.
    for (int32 Row = 0; Row < Height; ++Row)
        std::memcpy(&Region[size_t(Row) * size_t(Width)], &TexturePixels[size_t(Y + Row) * size_t(TextureWidth) + size_t(X)],
                    size_t(Width) * sizeof(FColor));
    // A weak pointer, because the texture may be released before the command runs; the command
    // then does nothing.
    TWeakObjectPtr<UTexture2D> Texture(ActivePaintTexture.Get());
    EnqueueRenderCommand(CommandName, [Texture, Region = std::move(Region), X, Y, Width, Height](FRHICommandListImmediate&) {
        if (UTexture2D* Target = Texture.Get())
        {
            FUpdateTextureRegion2D Update;
            Update.DestX = X;
            Update.DestY = Y;
            Update.Width = Width;
            Update.Height = Height;
            // The pitch is that of the packed copy, 4 bytes a texel: 16 texels make 64 bytes,
            // whatever the texture's width.
            Target->UpdateTextureRegions({Update}, reinterpret_cast<const uint8*>(Region.data()), Width * 4, Height);
        }
    });
}

// Joins the segments into one run, as ApplyTexelChanges takes a single block. The recorded order
// is kept for a revert as well; bRevert is just passed on.
void UQKRuntimeBaseTextureEditTool::ApplyTexelChangeList(const FQKTexelChangeList& Changes, bool bRevert)
{
    std::vector<FQKTexelColorChange> Joined;
    Joined.reserve(Changes.size());
    for (const std::span<const FQKTexelColorChange> Segment : Changes.GetSegments())
        Joined.insert(Joined.end(), Segment.begin(), Segment.end());
    ApplyTexelChanges(Joined, bRevert);
}

// Call this after changing TexturePixels, when the touched area is large or unknown.
void UQKRuntimeBaseTextureEditTool::UpdateTextureFull()
{
    // The size check matters because EnqueueUpload would otherwise read past the end of a working
    // copy that is empty or too short.
    if (!IsPaintTextureReady() || !ActivePaintTexture || TexturePixels.size() < size_t(TextureWidth) * size_t(TextureHeight))
        return;
    bTextureModified = true;
    bHasPendingEdits = true;
    EnqueueUpload(0, 0, TextureWidth, TextureHeight, "QKPaintFullUpdate");
}

void UQKRuntimeBaseTextureEditTool::UpdateTextureRegion(int32 X, int32 Y, int32 Width, int32 Height)
{
    if (!IsPaintTextureReady() || !ActivePaintTexture)
        return;
    // Callers pass rectangles inside the texture; clipping keeps a wrong one from reading outside.
    const int32 MinX = std::max(0, X), MinY = std::max(0, Y);
    // With X = -3 and Width = 10 the range becomes 0 to 7, so 7 columns are sent; in a texture
    // 1024 wide, X = 1020 and Width = 10 leaves 4.
    const int32 MaxX = std::min(TextureWidth, X + Width), MaxY = std::min(TextureHeight, Y + Height);
    // Both flags are set even if clipping leaves nothing to upload. A commit clears
    // bTextureModified but leaves bHasPendingEdits as it is.
    bTextureModified = true;
    bHasPendingEdits = true;
    if (MaxX > MinX && MaxY > MinY)
        EnqueueUpload(MinX, MinY, MaxX - MinX, MaxY - MinY, "QKPaintRegionUpdate");
}

void UQKRuntimeBaseTextureEditTool::SetNearestFilter(bool bNearest)
{
    // Stored before the early return, so a choice made while there is no texture is picked up by
    // the next CreatePaintTexture.
    bUseNearestFilter = bNearest;
    if (!ActivePaintTexture || ActivePaintTexture->bNearestFilter == bNearest)
        return;
    // UpdateResource builds from the texture's own pixel array, while strokes were sent as region
    // uploads. The array is brought up to the working copy first, so that the rebuilt texture
    // shows them.
    if (ActivePaintTexture->GetPixels().size() == TexturePixels.size())
        std::memcpy(ActivePaintTexture->GetPixels().data(), TexturePixels.data(), TexturePixels.size() * sizeof(FColor));
    ActivePaintTexture->bNearestFilter = bNearest;
    ActivePaintTexture->UpdateResource();
    // Bound again because the texture's resource has just been replaced.
    if (ActivePaintMaterial)
        ActivePaintMaterial->SetTextureParameterValue(SourceTextureParamName, ActivePaintTexture.Get());
}

// ---- Commit and slot switch -----------------------------------------------------------------------

bool UQKRuntimeBaseTextureEditTool::EnsureMaterialSlot(bool bEmitUndo)
{
    // The rest runs just for a target that came without slots: it gets a new set with one
    // material, so that the commit has somewhere to put the image.
    if (!SourceZVMaterials.empty())
        return true;
    if (!TargetMesh)
        return false;
    // Kept for the undo record; null if the target had no set.
    UZVMaterialSet* OldSet = TargetMesh->GetMaterialSet();
    UZVMaterialSet* NewSet = NewObject<UZVMaterialSet>(TargetMesh.Get());
    UZVMaterial* Material = NewObject<UZVMaterial>(NewSet);
    Material->Name = "Material 0";
    NewSet->Materials.push_back(Material);
    TargetMesh->SetMaterialSet(NewSet);
    if (bEmitUndo)
    {
        // Recorded before the image change that CommitTextureEdits adds, so undo, which runs
        // backwards, takes the image away first and the set after it.
        auto Change = std::make_unique<FQKRuntime_SetMaterialSetChange>(OldSet, NewSet);
        AppendUndoChange(TargetMesh.Get(), std::move(Change), LOCTEXT("AddMaterialSet", "Paint Texture (Material)"), true);
    }
    // The new slot shows the working texture from now on; the instance made from SourceMaterial stays
    // the tool's own.
    SourceZVMaterials = NewSet->Materials;
    // The index was -1 while there were no slots; from here GetActiveMaterial finds the new
    // material.
    ActiveMaterialIndex = 0;
    return true;
}

// Writes the working copy into the active slot's material and clears bTextureModified, so a second
// call without new edits does nothing. With bEmitUndo false the image is written but no history is
// recorded.
void UQKRuntimeBaseTextureEditTool::CommitTextureEdits(bool bEmitUndo)
{
    if (!bPaintTextureReady || TextureWidth < 1 || TextureHeight < 1 || !bTextureModified ||
        TexturePixels.size() < size_t(TextureWidth) * size_t(TextureHeight))
        return;
    // Read before EnsureMaterialSlot, which fills the list; afterwards a new slot could not be
    // told from an old one.
    const bool bHadSlots = !SourceZVMaterials.empty();
    if (!EnsureMaterialSlot(bEmitUndo))
        return;
    UZVMaterial* Material = GetActiveMaterial();
    if (!Material)
        return;
    // Moved out, not copied, since the material gets its new image a few lines down and the old
    // one is needed just for the undo record.
    FImage Before = std::move(Material->BaseColorImage);
    // The gamma tag must match how the bytes were made: sRGB for pixels loaded from a slot,
    // bInitialSRGB for a plain fill.
    FImage NewImage(TextureWidth, TextureHeight, ERawImageFormat::BGRA8, bTextureSRGB ? EGammaSpace::sRGB : EGammaSpace::Linear);
    std::memcpy(NewImage.RawData.data(), TexturePixels.data(), size_t(TextureWidth) * size_t(TextureHeight) * sizeof(FColor));
    Material->BaseColorImage = std::move(NewImage);
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (Scene)
        Scene->UpdateMaterialInstance(Material);
    bTextureModified = false;
    // A slot that has just been created has to show the instance the tool was already painting on.
    if (!bHadSlots && PreviewMesh && ActivePaintMaterial)
        PreviewMesh->SetMaterial(0, ActivePaintMaterial.Get());
    if (bEmitUndo)
    {
        auto Change = std::make_unique<FQKRuntime_ZVMaterialBaseColorChange>();
        Change->Before = std::move(Before);
        Change->After = Material->BaseColorImage;
        // Names this tool as the author. OnMaterialImageChanged compares authors to tell the
        // tool's own records from changes made elsewhere.
        Change->Author = this;
        AppendUndoChange(Material, std::move(Change), LOCTEXT("ZVMaterialBaseColorChange", "Paint Texture"), true);
    }
}

void UQKRuntimeBaseTextureEditTool::SetActiveMaterialIndex(int32 NewIndex, bool bEmitUndo)
{
    // Choosing the slot that is already active also stops here, so it neither reloads the pixels
    // nor adds a history step.
    if (SourceZVMaterials.empty() || NewIndex < 0 || NewIndex >= int32(SourceZVMaterials.size()) ||
        NewIndex == ActiveMaterialIndex)
        return;
    ReleasePaintSurface();
    const int32 OldIndex = ActiveMaterialIndex;
    // The transaction joins the old slot's image change and the switch itself, so one undo takes
    // back both.
    if (bEmitUndo)
        BeginUndoTransaction(LOCTEXT("MaterialSwitchTransaction", "Switch Active Material"));
    // Must come before the index changes: the commit writes to GetActiveMaterial, and later it
    // would put the old slot's pixels into the new slot.
    CommitTextureEdits(bEmitUndo);
    ActiveMaterialIndex = NewIndex;
    LoadActiveSlot();
    if (bEmitUndo)
    {
        // Recorded whatever the old slot held: without it, undo would leave the tool on the new slot
        // while the history stands before the switch.
        auto Change = std::make_unique<FQKRuntime_MaterialSwitchChange>();
        Change->OldIndex = OldIndex;
        Change->NewIndex = NewIndex;
        if (UInteractiveToolManager* Manager = GetToolManager())
            Manager->EmitObjectChange(this, std::move(Change), LOCTEXT("MaterialSwitchChange", "Switch Active Material"));
        EndUndoTransaction();
    }
    // Sent last, when the new slot's pixels, material and paint surface are in place for the
    // listeners.
    OnActiveMaterialChanged.Broadcast();
}

// Replaces the working copy with what the active slot holds and does not commit.
// SetActiveMaterialIndex commits beforehand; OnMaterialImageChanged means the old copy to go.
void UQKRuntimeBaseTextureEditTool::LoadActiveSlot()
{
    ReleasePaintMaterial();
    CreatePaintTexture();
    if (ActivePaintTexture)
        CreatePaintMaterial();
    UpdatePreviewMaterials();
    if (bPaintTextureReady)
        BuildPaintSurface();
}

void UQKRuntimeBaseTextureEditTool::OnMaterialImageChanged(UZVMaterial* Material, const UObject* Author)
{
    if (!Material || Material != GetActiveMaterial() || !bPaintTextureReady)
        return;
    // Somebody else changed the image, so the working copy is out of date and is loaded anew,
    // edits included.
    if (Author != this)
    {
        ReleasePaintSurface();
        LoadActiveSlot();
        return;
    }
    const FImage& Image = Material->BaseColorImage;
    // Suppose a stroke is committed and the commit is then undone: the material holds the old
    // image, the working copy still has the stroke, the bytes differ, and bTextureModified becomes
    // true. The size tests stand before memcmp so that it cannot read beyond a smaller image.
    const bool bSame = Image.SizeX == TextureWidth && Image.SizeY == TextureHeight && Image.Format == ERawImageFormat::BGRA8 &&
                       Image.RawData.size() >= TexturePixels.size() * sizeof(FColor) &&
                       std::memcmp(Image.RawData.data(), TexturePixels.data(), TexturePixels.size() * sizeof(FColor)) == 0;
    // The working copy is what the tool's own records stand at; when the material no longer holds it,
    // the next commit must write it again.
    bTextureModified = !bSame;
}

// Lets code that holds no tool pointer report an image change. It goes to the active tool, and if
// that is not a texture-edit tool nothing happens.
void UQKRuntimeBaseTextureEditTool::NotifyMaterialImageChanged(UZVMaterial* Material, const UObject* Author)
{
    URuntimeToolsFrameworkSubsystem* Framework = URuntimeToolsFrameworkSubsystem::GetInstance();
    if (auto* Tool = Framework ? Cast<UQKRuntimeBaseTextureEditTool>(Framework->GetActiveTool()) : nullptr)
        Tool->OnMaterialImageChanged(Material, Author);
}

// ---- Shut-down and cancel -----------------------------------------------------------------------

void UQKRuntimeBaseTextureEditTool::Shutdown(EToolShutdownType ShutdownType)
{
    // An open "Discard Edits?" must not answer into a tool that is gone.
    if (bCancelConfirmationPending)
    {
        if (UQelmarkAppSubsystem* App = UQelmarkAppSubsystem::Get())
            App->DismissConfirmation();
        bCancelConfirmationPending = false;
    }
    // Every type but Cancel keeps the edits. The transaction makes one undo step of a newly
    // created material set and the image written into it.
    if (ShutdownType != EToolShutdownType::Cancel)
    {
        BeginUndoTransaction(LOCTEXT("AcceptCommit", "Commit Texture Paint"));
        CommitTextureEdits(true);
        EndUndoTransaction();
    }
    if (PreviewMesh)
    {
        PreviewMesh->Disconnect();
        PreviewMesh = nullptr;
    }
    // Done after a cancel too, since Setup hid the target in either case.
    if (TargetMesh)
        TargetMesh->SetVisible(true);
    // Has to follow the commit, which still needs TexturePixels and bPaintTextureReady.
    ReleasePaintMaterial();
    UInteractiveTool::Shutdown(ShutdownType);
}

// True means the cancel was taken here and the tool stays open; false lets the cancel go on and
// end the tool.
bool UQKRuntimeBaseTextureEditTool::ExecuteNestedCancelCommand()
{
    // A second cancel while the question is open is swallowed, so that it is not asked twice.
    if (bCancelConfirmationPending)
        return true;
    UQelmarkAppSubsystem* App = UQelmarkAppSubsystem::Get();
    if (!App)
        return false;
    // Set before the request: if the answer came back during the call, setting it afterwards would
    // leave it on with no question open.
    bCancelConfirmationPending = true;
    // The answer may come after the tool has gone, so the callback must not keep a plain pointer
    // to it.
    TWeakObjectPtr<UQKRuntimeBaseTextureEditTool> WeakTool(this);
    const bool bAsked = App->RequestConfirmation(
        LOCTEXT("CancelConfirmTitle", "Discard Edits?").ToString(),
        LOCTEXT("CancelConfirmMessage", "You have unsaved texture edits. Cancelling this tool will discard them. Are you sure?").ToString(),
        LOCTEXT("CancelConfirmDiscard", "Discard Edits").ToString(), LOCTEXT("CancelConfirmKeep", "Keep Editing").ToString(),
        [WeakTool](bool bConfirmed) {
            if (UQKRuntimeBaseTextureEditTool* Tool = WeakTool.Get())
                Tool->OnCancelConfirmationResult(bConfirmed);
        });
    // A question that could not be put must not swallow the cancel: the tool then cancels at once.
    if (!bAsked)
        bCancelConfirmationPending = false;
    return bAsked;
}

void UQKRuntimeBaseTextureEditTool::OnCancelConfirmationResult(bool bConfirmed)
{
    // Cleared for both answers. After "Keep Editing" the next cancel asks again, and after
    // "Discard Edits" Shutdown finds no open question to dismiss.
    bCancelConfirmationPending = false;
    if (!bConfirmed)
        return;
    // The shut-down goes through the manager, which owns the active tool. The Cancel type is what
    // makes Shutdown skip the commit.
    if (UInteractiveToolManager* Manager = GetToolManager())
        Manager->PostActiveToolShutdownRequest(this, EToolShutdownType::Cancel, false);
}

#undef LOCTEXT_NAMESPACE
