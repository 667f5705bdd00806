// The import tool's life: set-up of its option sets and preview, the per-frame tick, the preview
// results, and accept. Reading files is in ZVAppImportMeshToolFiles.cpp.

#include "Tools/ZVAppImportMeshTool.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "RuntimeToolsFramework/PendingMeshImport.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "SceneView/ZVAutoPlacement.h"
#include "ToolSetupUtil.h"
#include "Tools/ZVAppImportMeshOp.h"
#include "Tools/ZVMeshImportUtils.h"
#include "UObject/Reflection.h"

#include <chrono>
#include <filesystem>
#include <thread>

// Keeps an import preview in step with its options and turns the last result into a scene object.
// Option watchers take one of two routes: InvalidatePreview recomputes from the content already
// read, while ReloadFile is for options that take effect during reading. OnTick drives the
// background compute, whose completion callback updates bounds, materials and units and clears the
// two awaiting flags. CanAccept reads the first of those flags, and an accepting Shutdown waits a
// bounded time for both before it takes the mesh.
#define LOCTEXT_NAMESPACE "UZVAppImportMeshTool"

using namespace UE::Geometry;

// The last two properties carry no CPF_Edit, so they are known to reflection without being marked
// as editable options.
BEGIN_OBJECT_CLASS(UZVAppImportMeshTool_TransformOptions, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(UpTransform, CPF_Edit)
    OBJECT_PROPERTY(HandedTransform, CPF_Edit)
    OBJECT_PROPERTY(bInvert, CPF_Edit)
    OBJECT_PROPERTY(SourceUnits, CPF_Edit)
    OBJECT_PROPERTY(Scale, CPF_Edit)
    OBJECT_PROPERTY(PivotLocation, CPF_Edit)
    OBJECT_PROPERTY(bAutoPosition)
    OBJECT_PROPERTY(bPlacementIsLocked)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAppImportMeshTool_OBJOptions, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bIgnoreColors, CPF_Edit)
    OBJECT_PROPERTY(bWeldVertices, CPF_Edit)
    OBJECT_PROPERTY(GroupMode, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAppImportMeshTool_STLOptions, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bWeldVertices, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAppImportMeshTool_GLTFOptions, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bIgnoreColors, CPF_Edit)
    OBJECT_PROPERTY(bIgnoreNormals, CPF_Edit)
    OBJECT_PROPERTY(bIgnoreUVs, CPF_Edit)
    OBJECT_PROPERTY(bWeldVertices, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAppImportMeshTool_VisualizationOptions, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(VisualizationMode, CPF_Edit)
    OBJECT_PROPERTY(bShowWireframe, CPF_Edit)
    OBJECT_PROPERTY(bShowBorders, CPF_Edit)
    OBJECT_PROPERTY(bShowUVSeams, CPF_Edit)
    OBJECT_PROPERTY(bShowNormalSeams, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAppMeshElementsVisualizerExt, "RuntimeToolsSystem")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAppImportMeshToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAppImportMeshTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(TransformOptions)
    OBJECT_PROPERTY(OBJFormatOptions)
    OBJECT_PROPERTY(STLFormatOptions)
    OBJECT_PROPERTY(GLTFFormatOptions)
    OBJECT_PROPERTY(EditCompute)
    OBJECT_PROPERTY(VisualizationOptions)
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(MeshElementsDisplay)
    OBJECT_PROPERTY(ActiveMaterial)
    OBJECT_PROPERTY(LoadedMaterialSet)
END_OBJECT_CLASS()

// ---- Builder -----------------------------------------------------------------------------------------

bool UZVAppImportMeshToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    // An import starts from a file, so no selection or scene content is required.
    return true;
}

// Uses up the builder's pending request: the path and the non-interactive flag are reset here
// although the method is const, so the next tool starts without them.
UInteractiveTool* UZVAppImportMeshToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    UZVAppImportMeshTool* Tool = NewObject<UZVAppImportMeshTool>(SceneState.ToolManager);
    // Has to be set before Setup, which creates the preview and the edge display in this world.
    Tool->TargetWorld = SceneState.World;
    Tool->SetAutoPlaceOnLoad(false);
    Tool->SetCancelOnDialogCancel(true);
    std::error_code Error;
    // The overload with an error code returns false for a path that cannot be examined, where the
    // other would throw. Directories are turned down too.
    if (!PendingImportFilePath.empty() && std::filesystem::is_regular_file(std::filesystem::path(PendingImportFilePath.c_str()), Error))
    {
        Tool->SetInitialFilePath(PendingImportFilePath);
    }
    // A request is taken up once, whether or not its file is still there.
    PendingImportFilePath.clear();
    Tool->SetAutoAccept(bPendingImportNonInteractive);
    // Without this reset, a later import started by hand would also accept itself.
    bPendingImportNonInteractive = false;
    return Tool;
}

// Has to follow Setup, which creates EditCompute. It replaces the default material set there with
// the scene's selected one, which stays until a result of newly read content configures the
// materials again.
void UZVAppImportMeshToolBuilder::PostSetupTool(UInteractiveTool* Tool, const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    UZVAppImportMeshTool* ImportTool = Cast<UZVAppImportMeshTool>(Tool);
    if (!ImportTool || !ImportTool->EditCompute) return;
    ImportTool->EditCompute->ConfigureMaterials(ZV::GetSceneSelectedMaterial(), nullptr);
    UPreviewMesh* Preview = ImportTool->EditCompute->GetPreviewMesh();
    if (Preview && Preview->GetRootComponent()) ConfigureDynamicMeshComponentDisplay(Preview->GetRootComponent(), false, false);
}

// ---- Set-up ------------------------------------------------------------------------------------------

UZVAppImportMeshTool::UZVAppImportMeshTool() { SetToolDisplayName(LOCTEXT("ToolName", "Import Mesh")); }

UZVAppImportMeshTool::~UZVAppImportMeshTool() = default;

// The order matters: the factory comes before the compute that uses it, and the compute and edge
// display come before UpdateVisualization and SelectFile. Each option set restores its saved
// values before its watchers are registered, so a watcher is never registered on a value that is
// about to be replaced.
void UZVAppImportMeshTool::Setup()
{
    UInteractiveTool::Setup();
    // The compute receives only a raw pointer to this factory, so the tool's member must keep it
    // alive for as long as the compute runs. The factory also carries the content that the
    // operators read.
    OperatorFactory = std::make_shared<FZVAppImportMeshOpFactory>(this);
    // The generic parameter lets one lambda serve watchers of double, bool and enum properties.
    const auto Invalidate = [this](auto) { InvalidatePreview(); };
    const auto Reload = [this](bool) { ReloadFile(); };

    TransformOptions = NewObject<UZVAppImportMeshTool_TransformOptions>(this);
    TransformOptions->RestoreProperties(this);
    TransformOptions->WatchProperty<double>(TransformOptions->Scale, Invalidate);
    TransformOptions->WatchProperty<bool>(TransformOptions->bInvert, Invalidate);
    TransformOptions->WatchProperty<EZVAppImportMeshPivotMode>(TransformOptions->PivotLocation, Invalidate);
    TransformOptions->WatchProperty<EZVAppImportMeshUpMode>(TransformOptions->UpTransform, Invalidate);
    TransformOptions->WatchProperty<EZVAppImportMeshHandedMode>(TransformOptions->HandedTransform, Invalidate);
    TransformOptions->WatchProperty<EZVAppImportMeshSourceUnits>(TransformOptions->SourceUnits, Invalidate);
    AddToolPropertySource(TransformOptions);

    OBJFormatOptions = NewObject<UZVAppImportMeshTool_OBJOptions>(this);
    OBJFormatOptions->RestoreProperties(this);
    // Reloads, while the two options below only invalidate: the operator is given the weld flag
    // and group mode for each build, but not this one.
    OBJFormatOptions->WatchProperty<bool>(OBJFormatOptions->bIgnoreColors, Reload);
    OBJFormatOptions->WatchProperty<bool>(OBJFormatOptions->bWeldVertices, Invalidate);
    OBJFormatOptions->WatchProperty<EZVAppImportMeshGroupLayerType>(OBJFormatOptions->GroupMode, Invalidate);
    AddToolPropertySource(OBJFormatOptions);
    SetToolPropertySourceEnabled(OBJFormatOptions, false);

    STLFormatOptions = NewObject<UZVAppImportMeshTool_STLOptions>(this);
    STLFormatOptions->RestoreProperties(this);
    // The operator takes the STL weld flag from the content record, not from this option set, so a
    // change needs new content. Invalidating alone would rebuild the same mesh.
    STLFormatOptions->WatchProperty<bool>(STLFormatOptions->bWeldVertices, Reload);
    AddToolPropertySource(STLFormatOptions);
    SetToolPropertySourceEnabled(STLFormatOptions, false);

    GLTFFormatOptions = NewObject<UZVAppImportMeshTool_GLTFOptions>(this);
    GLTFFormatOptions->RestoreProperties(this);
    // These options reach the operator inside the content record, so all four go through a reload.
    for (bool* Option : {&GLTFFormatOptions->bIgnoreColors, &GLTFFormatOptions->bIgnoreNormals, &GLTFFormatOptions->bIgnoreUVs,
                         &GLTFFormatOptions->bWeldVertices})
    {
        GLTFFormatOptions->WatchProperty<bool>(*Option, Reload);
    }
    AddToolPropertySource(GLTFFormatOptions);
    SetToolPropertySourceEnabled(GLTFFormatOptions, false);

    EditCompute = NewObject<UMeshOpPreviewWithBackgroundCompute>(this);
    EditCompute->Setup(TargetWorld.Get(), OperatorFactory.get());
    ToolSetupUtil::ApplyRenderingConfigurationToPreview(EditCompute->GetPreviewMesh());
    ActiveMaterial = UMaterialInstanceDynamic::Create(ToolSetupUtil::GetDefaultMaterial(), this);
    // Kept as the fallback for content that brings no materials of its own; OnPreviewOpCompleted
    // returns to it.
    PreviewMaterials = {ActiveMaterial.Get()};
    EditCompute->ConfigureMaterials(PreviewMaterials, nullptr);

    PlacementOrigin = FVector(0, 0, 0);
    PlacementRotation = FQuat::Identity;
    EditCompute->GetPreviewMesh()->SetTransform(GetPlacementTransform());
    EditCompute->SetVisibility(true);

    MeshElementsDisplay = NewObject<UZVAppMeshElementsVisualizerExt>(this);
    MeshElementsDisplay->CreateInWorld(TargetWorld.Get(), GetPlacementTransform());
    // The lambda below holds this raw pointer, so the display must be disconnected before the
    // compute goes away. Shutdown keeps that order.
    UMeshOpPreviewWithBackgroundCompute* Compute = EditCompute;
    MeshElementsDisplay->SetMeshAccessFunction(
        [Compute](const std::function<void(const FDynamicMesh3&)>& Process) { Compute->ProcessCurrentMesh(Process); });
    if (MeshElementsDisplay->Settings)
    {
        MeshElementsDisplay->Settings->WireframeColor = FColor(0, 0, 0, 255);
        MeshElementsDisplay->Settings->BoundaryEdgeColor = FColor(15, 15, 200, 255);
    }

    // A box of 400 units around the origin stands in until a mesh arrives, so that focusing the
    // camera has something to frame.
    LocalBounds = FAxisAlignedBox3d(FVector3d(-200, -200, -200), FVector3d(200, 200, 200));
    // The lambda captures this tool, so the handle is kept for Shutdown to remove it.
    OpCompletedHandle = EditCompute->OnOpCompleted.AddLambda([this](const FDynamicMeshOperator* Op) { OnPreviewOpCompleted(Op); });

    VisualizationOptions = NewObject<UZVAppImportMeshTool_VisualizationOptions>(this);
    VisualizationOptions->RestoreProperties(this);
    const auto Update = [this](auto) { UpdateVisualization(); };
    VisualizationOptions->WatchProperty<EZVAppImportMeshVisualizationMode>(VisualizationOptions->VisualizationMode, Update);
    for (bool* Option : {&VisualizationOptions->bShowWireframe, &VisualizationOptions->bShowBorders, &VisualizationOptions->bShowUVSeams,
                         &VisualizationOptions->bShowNormalSeams})
    {
        VisualizationOptions->WatchProperty<bool>(*Option, Update);
    }
    AddToolPropertySource(VisualizationOptions);
    // Applies the restored settings at once; the watchers act only on later changes.
    UpdateVisualization();

    GetToolManager()->DisplayMessage(LOCTEXT("StartupMessage", "Click the Select File button to choose a file to import"),
                                     EToolMessageLevel::UserNotification);

    // An empty path is passed to SelectFile as well. Taking the flag first separates an import
    // with a given file from one started without, and only the former can set the pending accept
    // below.
    const bool bHadInitialPath = !InitialFilePath.empty();
    SelectFile(InitialFilePath);
    if (bHadInitialPath && GetCurrentContent())
    {
        // Nothing has been computed yet, so the accept is only noted here. OnTick posts it once
        // the first result is in.
        bPendingAutoAccept = bAutoAccept;
        bAwaitingFirstResult = true;
    }
    else if (bHadInitialPath && bAutoAccept)
    {
        // An unattended import of a file that cannot be read ends here; the message says why.
        GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Cancel, false);
    }
}

// Carries no scale: the operator has already worked the units and the user's scale into the
// vertices.
FTransform UZVAppImportMeshTool::GetPlacementTransform() const { return FTransform(PlacementRotation, PlacementOrigin); }

// Null before Setup and until a file has been read. The record is shared and const, so an operator
// still running on it keeps it alive after another file is chosen.
std::shared_ptr<const FZVAppImportMeshContent> UZVAppImportMeshTool::GetCurrentContent() const
{
    return OperatorFactory ? OperatorFactory->Content : nullptr;
}

bool UZVAppImportMeshTool::CanAccept() const
{
    // Until the first result of a read is shown there is nothing to accept; waiting for it in the
    // accept would hold up the window.
    return OperatorFactory && OperatorFactory->Content && !bAwaitingFirstResult;
}

// ---- Frames ------------------------------------------------------------------------------------------

void UZVAppImportMeshTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (!RenderAPI) return;
    CameraState = RenderAPI->GetCameraState();
    SceneViewInfo.InitializeFromRenderAPI(RenderAPI);
    // OnTick holds back automatic placement until this is set, because the camera state and view
    // info are not filled before the first render.
    bHaveViewInfo = true;
}

// The compute is ticked first, so a result reported in this frame already counts for the bounds,
// the placement and the pending accept further down.
void UZVAppImportMeshTool::OnTick(float DeltaTime)
{
    if (EditCompute) EditCompute->Tick(DeltaTime);
    if (bPendingAutoPlacement && bHaveViewInfo)
    {
        // This application's builder turns placement off, so imported objects stay at the origin.
        const FBox Bounds = LocalBounds.IsEmpty() ? FBox(FVector(0, 0, 0), FVector(0, 0, 0)) : FBox(LocalBounds.Min, LocalBounds.Max);
        const FVector Anchor(Bounds.GetCenter().X, Bounds.GetCenter().Y, Bounds.Min.Z);
        IToolsContextQueriesAPI* Queries = GetToolManager() ? GetToolManager()->GetContextQueriesAPI() : nullptr;
        PlacementOrigin = ZV::FindAutoPlacementLocation(CameraState, SceneViewInfo, TargetWorld.Get(), Bounds, Anchor,
                                                        [Queries](const FVector& P) { return ZV::SnapPointToWorldGrid(Queries, P); });
        PlacementRotation = FQuat::Identity;
        // Placement happens once, unless bAutoPosition is on: then the request stays pending and
        // the location is found again on every tick.
        if (!TransformOptions->bAutoPosition) bPendingAutoPlacement = false;
    }
    if (EditCompute && EditCompute->GetPreviewMesh()) EditCompute->GetPreviewMesh()->SetTransform(GetPlacementTransform());
    if (MeshElementsDisplay)
    {
        MeshElementsDisplay->OnTick(DeltaTime);
        MeshElementsDisplay->SetTransform(GetPlacementTransform());
    }
    if (bPendingAutoAccept && !bAwaitingFirstResult)
    {
        // Cleared before posting, so a tick that comes before the tool is shut down does not post
        // a second request.
        bPendingAutoAccept = false;
        GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Accept, false);
    }
}

// The edge display flags are copied on every call, but the preview's colour override is touched
// only when the mode has changed.
void UZVAppImportMeshTool::UpdateVisualization()
{
    if (MeshElementsDisplay && MeshElementsDisplay->Settings)
    {
        UMeshElementsVisualizerProperties& Settings = *MeshElementsDisplay->Settings;
        Settings.bShowWireframe = VisualizationOptions->bShowWireframe;
        Settings.bShowBorders = VisualizationOptions->bShowBorders;
        Settings.bShowUVSeams = VisualizationOptions->bShowUVSeams;
        Settings.bShowNormalSeams = VisualizationOptions->bShowNormalSeams;
    }
    UDynamicMeshComponent* Component =
        EditCompute && EditCompute->GetPreviewMesh() ? EditCompute->GetPreviewMesh()->GetRootComponent() : nullptr;
    const EZVAppImportMeshVisualizationMode Mode = VisualizationOptions->VisualizationMode;
    // Without a component the cached mode stays as it was, so a later call still sees the
    // difference and applies the mode.
    if (Mode == CachedVisualizationMode || !Component) return;
    // Clears the override of the mode being left. Going from VertexColors to Shaded needs only
    // this; from VertexColors to Polygroups, the new override follows below.
    if (CachedVisualizationMode != EZVAppImportMeshVisualizationMode::Shaded) Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::None);
    CachedVisualizationMode = Mode;
    if (Mode == EZVAppImportMeshVisualizationMode::VertexColors) Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::VertexColors);
    else if (Mode == EZVAppImportMeshVisualizationMode::Polygroups) Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::Polygroups);
}

// Turns all eight corners of the local bounds into world space and boxes them again. Two opposite
// corners would not do, because under a rotation other corners can become the extremes.
FBox UZVAppImportMeshTool::GetWorldSpaceFocusBox()
{
    if (LocalBounds.IsEmpty()) return FBox(ForceInit);
    FBox Box(ForceInit);
    // Bits 0, 1 and 2 of the index choose maximum or minimum in X, Y and Z. Corner 5, binary 101,
    // is maximum X, minimum Y, maximum Z.
    for (int32 Corner = 0; Corner < 8; ++Corner)
    {
        const FVector Local((Corner & 1) ? LocalBounds.Max.X : LocalBounds.Min.X, (Corner & 2) ? LocalBounds.Max.Y : LocalBounds.Min.Y,
                            (Corner & 4) ? LocalBounds.Max.Z : LocalBounds.Min.Z);
        Box += PlacementRotation.RotateVector(Local) + PlacementOrigin;
    }
    return Box;
}

bool UZVAppImportMeshTool::GetWorldSpaceFocusPoint(const FRay& WorldRay, FVector& PointOut)
{
    (void)WorldRay;
    (void)PointOut;
    // Reports that there is no focus point and leaves PointOut untouched.
    return false;
}

// ---- Preview results ---------------------------------------------------------------------------------

void UZVAppImportMeshTool::InvalidatePreview()
{
    // There is no compute before Setup creates it or after Shutdown drops it.
    if (!EditCompute) return;
    // Raised before the call below, so that a completion cannot be overwritten by a flag set too
    // late.
    bAwaitingLatestResult = true;
    EditCompute->InvalidateResult();
}

void UZVAppImportMeshTool::OnPreviewOpCompleted(const FDynamicMeshOperator* Op)
{
    // Only operators of the latest invalidation are reported.
    bAwaitingFirstResult = false;
    bAwaitingLatestResult = false;
    if (MeshElementsDisplay) MeshElementsDisplay->NotifyMeshChanged();
    LocalBounds = FAxisAlignedBox3d(FVector3d(-200, -200, -200), FVector3d(200, 200, 200));
    const auto* ImportOp = dynamic_cast<const FZVAppImportMeshOp*>(Op);
    const FDynamicMesh3* Mesh = Op ? Op->GetResultMesh() : nullptr;
    if (ImportOp && Mesh)
    {
        bHaveNonEmptyResult = Mesh->TriangleCount() > 0;
        if (bHaveNonEmptyResult) LocalBounds = Mesh->GetBounds(true);
        // Materials depend on the content, so they are rebuilt once per content version. A change
        // of scale or pivot recomputes the mesh but keeps the material set.
        if (ImportOp->Content && ContentVersion != MaterialsVersion)
        {
            MaterialsVersion = ContentVersion;
            std::vector<UMaterialInterface*> PerIDMaterials;
            UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
            const FZVAppImportMeshContent& Content = *ImportOp->Content;
            const bool bGLTF = Content.Format == EZVAppImportMeshFormatType::GLTFFormat || Content.Format == EZVAppImportMeshFormatType::GLBFormat;
            LoadedMaterialSet = bGLTF ? ZVMeshImportUtils::BuildGLTFMaterialSet(Content.GLTFDocument, Content.GLTFBuffers, *Mesh, Scene, PerIDMaterials)
                                      : ZVMeshImportUtils::BuildOBJMaterialSet(Content, *Mesh, Scene, PerIDMaterials);
            // Also replaces the previous file's materials when the new content yields none.
            EditCompute->ConfigureMaterials(LoadedMaterialSet && !PerIDMaterials.empty() ? PerIDMaterials : PreviewMaterials, nullptr);
            // Inside the version check, so an empty file is reported once and not again after each
            // option change.
            if (!bHaveNonEmptyResult)
            {
                ReportError(FText::Format(LOCTEXT("NoTriangles", "The mesh file {0} holds no triangles that can be imported"),
                                          FText::FromString(CurrentFilePath)));
            }
        }
        // Shows the units the operator settled on. A file 2 units wide, set to centimetres, falls
        // below the operator's limit of 5 and is built as metres. Storing Meters makes the watcher
        // recompute once more; the guess runs only for centimetres, so the units then agree and
        // the cycle ends.
        if (ImportOp->EffectiveUnits != TransformOptions->SourceUnits) TransformOptions->SourceUnits = ImportOp->EffectiveUnits;
    }
    // The camera moves once for each newly chosen path. Reloading the same file or changing an
    // option leaves the user's view alone.
    if (CurrentFilePath != LastFocusedFilePath)
    {
        LastFocusedFilePath = CurrentFilePath;
        URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
        if (Tools && Tools->ContextActor) Tools->ContextActor->FocusCameraOnBounds();
    }
}

// ---- Shutdown ----------------------------------------------------------------------------------------

bool UZVAppImportMeshTool::WaitForLatestResult()
{
    // An option changed in the frame of the accept has not been seen by its watcher yet.
    for (UInteractiveToolPropertySet* Set : {static_cast<UInteractiveToolPropertySet*>(TransformOptions.Get()),
                                             static_cast<UInteractiveToolPropertySet*>(OBJFormatOptions.Get()),
                                             static_cast<UInteractiveToolPropertySet*>(STLFormatOptions.Get()),
                                             static_cast<UInteractiveToolPropertySet*>(GLTFFormatOptions.Get())})
    {
        // Runs the watchers now, so a late change raises bAwaitingLatestResult before the loop
        // tests it. The visualization options are left out because they do not affect the mesh.
        if (Set) Set->CheckAndUpdateWatched();
    }
    // The accepted mesh is the one of the options shown, so an accept (forced, or right after an
    // option change) waits for it, but only for a bounded time: the window must never hang on a
    // computation that does not end.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(MaxFirstResultWaitSeconds);
    while ((bAwaitingFirstResult || bAwaitingLatestResult) && std::chrono::steady_clock::now() < Deadline)
    {
        // Results are collected and reported from this tick. Sleeping alone would never clear the
        // flags, and the loop would always run to its deadline.
        EditCompute->Tick(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // False means that time ran out, so the mesh at hand may belong to older options.
    return !bAwaitingFirstResult && !bAwaitingLatestResult;
}

// Waiting, saving, disconnecting and closing the compute depend on this order. A second call stops
// at the EditCompute check, so no second object is made.
void UZVAppImportMeshTool::Shutdown(EToolShutdownType ShutdownType)
{
    const bool bAccept = ShutdownType == EToolShutdownType::Accept;
    // A cancel does not wait. An accept waits before the options are saved, so units written back
    // by the last result are saved too, and while the completion callback is still attached.
    const bool bHaveResult = !bAccept || !EditCompute || WaitForLatestResult();
    TransformOptions->SaveProperties(this);
    OBJFormatOptions->SaveProperties(this);
    STLFormatOptions->SaveProperties(this);
    GLTFFormatOptions->SaveProperties(this);
    VisualizationOptions->SaveProperties(this);
    // Has to come before the compute's shutdown, because the display reads the mesh through a raw
    // pointer to the compute.
    if (MeshElementsDisplay) MeshElementsDisplay->Disconnect();
    if (!EditCompute) return;

    FDynamicMeshOpResult Result = EditCompute->Shutdown();
    EditCompute->OnOpCompleted.Remove(OpCompletedHandle);
    // OnTick, InvalidatePreview and UpdateVisualization test this pointer, so they leave the
    // closed compute alone.
    EditCompute = nullptr;
    if (!bAccept) return;
    // After a timeout even a mesh with triangles is refused, since it may not match the options
    // shown.
    if (!bHaveResult || !Result.Mesh || Result.Mesh->TriangleCount() == 0)
    {
        // An empty object would pass for a successful import.
        ReportError(FText::Format(LOCTEXT("NothingImported", "Nothing was imported: {0} gave no triangles"), FText::FromString(CurrentFilePath)));
        return;
    }
    CreateSceneObject(std::move(*Result.Mesh));
}

// Takes over the mesh and places the new object where the preview stood. Without a scene subsystem
// it returns before a transaction is opened, and no object is created.
void UZVAppImportMeshTool::CreateSceneObject(FDynamicMesh3&& Mesh)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene) return;
    const FString Name = ObjectBaseName.empty() ? FString("Mesh") : ObjectBaseName;
    const FTransform Placement = GetPlacementTransform();
    UWorld* World = TargetWorld.Get();
    // Creation, material assignment and selection share one transaction, so they are undone
    // together. Nothing may return between here and EndUndoTransaction, or the transaction would
    // stay open.
    GetToolManager()->BeginUndoTransaction(LOCTEXT("ImportMesh", "Import Mesh"));
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO(
        [&](UDynamicMeshSO* NewObject) {
            // The mesh is moved, not copied, so this callback can fill only one object; a second
            // run would find the mesh emptied.
            NewObject->InitializeFromMovedMesh(World, std::move(Mesh));
            NewObject->EditName([&Name](FZVSceneObjectName& ObjectName) { ObjectName.BaseName = Name; });
            NewObject->SetTransform(Placement);
        },
        -1, true);
    if (Object)
    {
        // Skipped when the file gave no material set, which leaves the object with the materials
        // it was created with.
        if (LoadedMaterialSet) Object->SetMaterialSet(LoadedMaterialSet);
        Scene->SetSelected(Object, false, true);
    }
    GetToolManager()->EndUndoTransaction();
}

void UZVAppImportMeshTool::ReportError(const FText& Message)
{
    LastErrorMessage = Message;
    GetToolManager()->DisplayMessage(Message, EToolMessageLevel::UserError);
}

#undef LOCTEXT_NAMESPACE
