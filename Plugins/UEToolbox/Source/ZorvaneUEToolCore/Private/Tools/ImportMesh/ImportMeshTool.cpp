// UImportMeshTool's reflection, builder, set-up, frames, visualisation and accept. Choosing and
// reading files is in ImportMeshToolFiles.cpp.
#include "Tools/ImportMesh/ImportMeshTool.h"

#include "Components/DynamicMeshComponent.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "ModelingObjectsCreationAPI.h"
#include "SceneView/ZVAutoPlacement.h"
#include "Selection/ToolSelectionUtil.h"
#include "ToolSetupUtil.h"
#include "Tools/ImportMesh/ImportMeshOp.h"
#include "UObject/Reflection.h"

#include <chrono>
#include <thread>

#define LOCTEXT_NAMESPACE "UImportMeshTool"

using namespace UE::Geometry;

IMPLEMENT_ENUM(EImportMeshToolFormatType, "ZorvaneUEToolCore", OBJFormat, STLFormat)
IMPLEMENT_ENUM(EImportMeshToolGroupLayerType, "ZorvaneUEToolCore", FromFile, PerPolygon, ConnectedComponents, UVIslands)
IMPLEMENT_ENUM(EImportMeshHandedMode, "ZorvaneUEToolCore", Unmodified, RHStoLHS)
IMPLEMENT_ENUM(EImportMeshToolPivotMode, "ZorvaneUEToolCore", FromFile, Center, Base)
IMPLEMENT_ENUM(EImportMeshToolSourceUnits, "ZorvaneUEToolCore", Centimeters, Meters, Millimeters, Inches, Feet)
IMPLEMENT_ENUM(EImportMeshToolUpMode, "ZorvaneUEToolCore", Unmodified, YUpToZUp)
IMPLEMENT_ENUM(EImportMeshToolVisualizationMode, "ZorvaneUEToolCore", Shaded, VertexColors, Polygroups)

BEGIN_OBJECT_CLASS(UImportMeshTool_ImportFunctions, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(CurFileName, CPF_EditConst)
    OBJECT_FUNCTION(SelectMesh)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UImportMeshTool_OBJOptions, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bIgnoreColors, CPF_Edit)
    OBJECT_PROPERTY(GroupMode, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UImportMeshTool_TransformOptions, "ZorvaneUEToolCore")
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

BEGIN_OBJECT_CLASS(UImportMeshTool_VisualizationOptions, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(VisualizationMode, CPF_Edit)
    OBJECT_PROPERTY(bShowWireframe, CPF_Edit)
    OBJECT_PROPERTY(bShowBorders, CPF_Edit)
    OBJECT_PROPERTY(bShowUVSeams, CPF_Edit)
    OBJECT_PROPERTY(bShowNormalSeams, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UImportMeshTool_CreateMeshProperties, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(ActorName, CPF_Edit)
    OBJECT_PROPERTY(AssetName, CPF_EditConst)
    OBJECT_PROPERTY(bShowAssetName, CPF_EditConst)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UMeshElementsVisualizerExt, "ZorvaneUEToolCore")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UImportMeshToolBuilder, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UImportMeshTool, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(ImportFunctions)
    OBJECT_PROPERTY(OutputTypeProperties)
    OBJECT_PROPERTY(TransformOptions)
    OBJECT_PROPERTY(OBJFormatOptions)
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(EditCompute)
    OBJECT_PROPERTY(MeshElementsDisplay)
    OBJECT_PROPERTY(VisualizationOptions)
    OBJECT_PROPERTY(ActiveMaterial)
END_OBJECT_CLASS()

namespace
{
/** An accept waits at most this long for the preview of the options shown. */
constexpr double MaxResultWaitSeconds = 30.0;
}

void UImportMeshTool_ImportFunctions::SelectMesh()
{
    // Without a tool behind it the button does nothing.
    if (UImportMeshTool* Tool = ParentTool.Get())
    {
        Tool->SelectFile(FString());
    }
}

void UImportMeshTool_CreateMeshProperties::UpdatePropertyVisibility()
{
    // The base class settles its own visibility first; the asset name is then shown only when the
    // output is a static mesh. Setup calls this once and again on each change of OutputType.
    UCreateMeshObjectTypeProperties::UpdatePropertyVisibility();
    bShowAssetName = GetCurrentCreateMeshType() == ECreateObjectTypeHint::StaticMesh;
}

// ---- Builder ------------------------------------------------------------------------------------

bool UImportMeshToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    // Needs no selection, since the tool creates a new object instead of editing one.
    return true;
}

UInteractiveTool* UImportMeshToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    UImportMeshTool* Tool = NewObject<UImportMeshTool>(SceneState.ToolManager);
    // Has to be set before Setup runs, because the preview and the element display are both
    // created in this world.
    Tool->TargetWorld = SceneState.World;
    return Tool;
}

// ---- Set-up -------------------------------------------------------------------------------------

UImportMeshTool::UImportMeshTool() { SetToolDisplayName(LOCTEXT("ToolName", "Import Mesh")); }

// Defined here, where ImportMeshOp.h is included, because destroying the unique_ptr to the factory
// needs its full type.
UImportMeshTool::~UImportMeshTool() = default;

void UImportMeshTool::Setup()
{
    UInteractiveTool::Setup();
    // The preview below is given a plain pointer to this factory, so the factory must stay alive
    // as long as EditCompute uses it. The factory in turn reads TransformOptions and
    // OBJFormatOptions from this tool whenever it makes an operator.
    OperatorFactory = std::make_unique<FImportMeshOpFactory>(this);

    ImportFunctions = NewObject<UImportMeshTool_ImportFunctions>(this);
    ImportFunctions->RestoreProperties(this);
    ImportFunctions->ParentTool = this;
    AddToolPropertySource(ImportFunctions);

    // These options are applied by the operator to records already read, so a change only needs a
    // new computation, not another read of the file. EditCompute is null until later in Setup and
    // again after Shutdown, hence the test.
    const auto Invalidate = [this](auto) {
        if (EditCompute) EditCompute->InvalidateResult();
    };
    TransformOptions = NewObject<UImportMeshTool_TransformOptions>(this);
    // Restored before the watches are registered, so they begin with the saved values.
    TransformOptions->RestoreProperties(this);
    TransformOptions->WatchProperty<double>(TransformOptions->Scale, Invalidate);
    TransformOptions->WatchProperty<bool>(TransformOptions->bInvert, Invalidate);
    TransformOptions->WatchProperty<EImportMeshToolPivotMode>(TransformOptions->PivotLocation, Invalidate);
    TransformOptions->WatchProperty<EImportMeshToolUpMode>(TransformOptions->UpTransform, Invalidate);
    TransformOptions->WatchProperty<EImportMeshHandedMode>(TransformOptions->HandedTransform, Invalidate);
    TransformOptions->WatchProperty<EImportMeshToolSourceUnits>(TransformOptions->SourceUnits, Invalidate);
    AddToolPropertySource(TransformOptions);

    // A file of another kind that was chosen after an OBJ file is not read as OBJ here either.
    const auto Reread = [this](auto) {
        // The order of the tests matters: the file is read only if it is an OBJ file, and the
        // preview is recomputed only if reading it worked. After a failed read the old result
        // stays valid.
        if (FormatType == EImportMeshToolFormatType::OBJFormat && IsCurrentFileOBJ() && LoadOBJFile() && EditCompute)
        {
            EditCompute->InvalidateResult();
        }
    };
    OBJFormatOptions = NewObject<UImportMeshTool_OBJOptions>(this);
    OBJFormatOptions->RestoreProperties(this);
    OBJFormatOptions->WatchProperty<bool>(OBJFormatOptions->bIgnoreColors, Reread);
    OBJFormatOptions->WatchProperty<EImportMeshToolGroupLayerType>(OBJFormatOptions->GroupMode, Reread);
    AddToolPropertySource(OBJFormatOptions);
    // Starts disabled, since no file has been read when the panel is added.
    SetToolPropertySourceEnabled(OBJFormatOptions, false);

    OutputTypeProperties = NewObject<UImportMeshTool_CreateMeshProperties>(this);
    OutputTypeProperties->RestoreProperties(this);
    OutputTypeProperties->InitializeDefault(true, false, true);
    // Called once by hand so the panel is right for the restored output type; the watch below
    // handles later changes.
    OutputTypeProperties->UpdatePropertyVisibility();
    OutputTypeProperties->WatchProperty<FString>(OutputTypeProperties->OutputType,
                                                 [this](FString) { OutputTypeProperties->UpdatePropertyVisibility(); });
    if (OutputTypeProperties->ShouldShowPropertySet())
    {
        AddToolPropertySource(OutputTypeProperties);
    }

    EditCompute = NewObject<UMeshOpPreviewWithBackgroundCompute>(this);
    // From here on the preview can ask the factory for operators, so the option sets that the
    // factory reads are created before this point.
    EditCompute->Setup(TargetWorld.Get(), OperatorFactory.get());
    ActiveMaterial = UMaterialInstanceDynamic::Create(ToolSetupUtil::GetDefaultMaterial(), this);
    PreviewMaterials = {ActiveMaterial.Get()};
    EditCompute->ConfigureMaterials(PreviewMaterials, nullptr);
    EditCompute->GetPreviewMesh()->SetTransform(GetPlacementTransform());
    EditCompute->SetVisibility(true);

    MeshElementsDisplay = NewObject<UMeshElementsVisualizerExt>(this);
    MeshElementsDisplay->CreateInWorld(TargetWorld.Get(), GetPlacementTransform());
    // The display keeps a plain pointer to the preview and reads the current mesh through it.
    // Shutdown therefore disconnects the display before it shuts the preview down.
    UMeshOpPreviewWithBackgroundCompute* Compute = EditCompute;
    MeshElementsDisplay->SetMeshAccessFunction(
        [Compute](const std::function<void(const FDynamicMesh3&)>& Process) { Compute->ProcessCurrentMesh(Process); });
    if (MeshElementsDisplay->Settings)
    {
        MeshElementsDisplay->Settings->WireframeColor = FColor(0, 0, 0, 255);
    }

    // Stands in until a mesh arrives. The number is the half width, so the box measures 400 units
    // along each side and a camera focus has something to frame.
    LocalBounds = FAxisAlignedBox3d(PlacementFrame.Origin, 200.0);
    // Runs when the preview has a new mesh: the edge display is told to rebuild, and the bounds
    // used for placement and focus are renewed.
    EditCompute->OnMeshUpdated.AddLambda([this](UMeshOpPreviewWithBackgroundCompute* Updated) {
        if (MeshElementsDisplay) MeshElementsDisplay->NotifyMeshChanged();
        // Reset first, so an empty mesh falls back to the default box and does not keep the bounds
        // of the mesh before it. The bounds are in the mesh's own space, without the placement.
        LocalBounds = FAxisAlignedBox3d(FVector3d(0, 0, 0), 200.0);
        Updated->ProcessCurrentMesh([this](const FDynamicMesh3& Mesh) {
            if (Mesh.VertexCount() > 0) LocalBounds = Mesh.GetBounds(true);
        });
    });

    VisualizationOptions = NewObject<UImportMeshTool_VisualizationOptions>(this);
    VisualizationOptions->RestoreProperties(this);
    AddToolPropertySource(VisualizationOptions);
    const auto Update = [this](auto) { UpdateVisualization(); };
    VisualizationOptions->WatchProperty<EImportMeshToolVisualizationMode>(VisualizationOptions->VisualizationMode, Update);
    // The four switches share one callback, as UpdateVisualization copies all of them each time.
    for (bool* Option : {&VisualizationOptions->bShowWireframe, &VisualizationOptions->bShowBorders,
                         &VisualizationOptions->bShowUVSeams, &VisualizationOptions->bShowNormalSeams})
    {
        VisualizationOptions->WatchProperty<bool>(*Option, Update);
    }
    // Applies the restored options to the display, which was created with settings of its own.
    UpdateVisualization();

    GetToolManager()->DisplayMessage(LOCTEXT("StartupMessage", "Click the Select File button to choose a file to import"),
                                     EToolMessageLevel::UserNotification);
    // Comes last, when the factory, the panels and the preview that work with a chosen file all
    // exist.
    SelectFile(InitialFilePath);
}

// Accepting needs a file that has been read; without Content the operator makes no mesh.
bool UImportMeshTool::CanAccept() const { return OperatorFactory && OperatorFactory->Content; }

FTransform UImportMeshTool::GetPlacementTransform() const
{
    // The preview, the edge display and the created object all take their transform from here, so
    // the object appears where the preview stood.
    return FTransform(FQuat(PlacementFrame.Rotation), FVector(PlacementFrame.Origin));
}

// ---- Frames -------------------------------------------------------------------------------------

void UImportMeshTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (!RenderAPI) return;
    // Nothing is drawn here. The view is only recorded, because PlacePreview runs from OnTick,
    // where no render interface is at hand.
    CameraState = RenderAPI->GetCameraState();
    SceneViewInfo.InitializeFromRenderAPI(RenderAPI);
    bHaveViewInfo = true;
}

void UImportMeshTool::OnTick(float DeltaTime)
{
    // Ticked first, because a finished computation renews LocalBounds through OnMeshUpdated and
    // the placement below should use the new bounds.
    if (EditCompute) EditCompute->Tick(DeltaTime);
    // Waits until Render has supplied a view at least once; until then the request stays pending.
    if (bPendingAutoPlacement && bHaveViewInfo) PlacePreview();
    // Passed on in each tick, so a changed PlacementFrame reaches the preview here and the edge
    // display below without a notification.
    if (EditCompute && EditCompute->GetPreviewMesh()) EditCompute->GetPreviewMesh()->SetTransform(GetPlacementTransform());
    if (MeshElementsDisplay)
    {
        MeshElementsDisplay->SetTransform(GetPlacementTransform());
        MeshElementsDisplay->OnTick(DeltaTime);
    }
}

void UImportMeshTool::PlacePreview()
{
    const FBox Bounds = LocalBounds;
    // The middle of the underside, the point that is to rest on the surface found. Bounds from (0,
    // 0, 0) to (10, 20, 30) give (5, 10, 0).
    const FVector Anchor(Bounds.GetCenter().X, Bounds.GetCenter().Y, Bounds.Min.Z);
    IToolsContextQueriesAPI* Queries = GetToolManager() ? GetToolManager()->GetContextQueriesAPI() : nullptr;
    // The search gets the grid snapping as a callback, so the tool's snapping rules apply to the
    // points it tries.
    PlacementFrame.Origin = ZV::FindAutoPlacementLocation(CameraState, SceneViewInfo, TargetWorld.Get(), Bounds, Anchor,
                                                          [Queries](const FVector& P) { return ZV::SnapPointToWorldGrid(Queries, P); });
    PlacementFrame.Rotation = FQuat::Identity;
    // With bAutoPosition on, the request stays pending and the preview is placed again in each
    // tick, following the camera. Otherwise one placement uses it up.
    if (!TransformOptions->bAutoPosition) bPendingAutoPlacement = false;
}

FBox UImportMeshTool::GetWorldSpaceFocusBox()
{
    // Returns an empty box, so no corners are built from bounds that hold nothing.
    if (LocalBounds.IsEmpty()) return FBox(ForceInit);
    FBox Box(ForceInit);
    // The three low bits of the number choose minimum or maximum for X, Y and Z; corner 5, binary
    // 101, is (Max.X, Min.Y, Max.Z). All eight are needed, since after a rotation the two extreme
    // corners alone no longer span the box.
    for (int32 Corner = 0; Corner < 8; ++Corner)
    {
        const FVector Local((Corner & 1) ? LocalBounds.Max.X : LocalBounds.Min.X, (Corner & 2) ? LocalBounds.Max.Y : LocalBounds.Min.Y,
                            (Corner & 4) ? LocalBounds.Max.Z : LocalBounds.Min.Z);
        Box += FQuat(PlacementFrame.Rotation).RotateVector(Local) + FVector(PlacementFrame.Origin);
    }
    return Box;
}

void UImportMeshTool::UpdateVisualization()
{
    // The edge switches are copied in each call, before the early return below, so they take
    // effect even when the colour mode has not changed.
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
    const EImportMeshToolVisualizationMode Mode = VisualizationOptions->VisualizationMode;
    // Without a component the cached mode is left as it was, so the change is still noticed and
    // applied in a later call.
    if (Mode == CachedVisualizationMode || !Component) return;
    // The old override is removed before a new one is set. This also covers going back to Shaded,
    // for which no branch below sets anything.
    if (CachedVisualizationMode != EImportMeshToolVisualizationMode::Shaded)
    {
        Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::None);
    }
    CachedVisualizationMode = Mode;
    if (Mode == EImportMeshToolVisualizationMode::VertexColors)
    {
        Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::VertexColors);
    }
    else if (Mode == EImportMeshToolVisualizationMode::Polygroups)
    {
        Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::Polygroups);
    }
}

// ---- Shutdown -----------------------------------------------------------------------------------

bool UImportMeshTool::WaitForCurrentResult()
{
    // An option changed in the frame of the accept has not been seen by its watcher yet.
    for (UInteractiveToolPropertySet* Set : {static_cast<UInteractiveToolPropertySet*>(TransformOptions.Get()),
                                             static_cast<UInteractiveToolPropertySet*>(OBJFormatOptions.Get())})
    {
        // Runs the Invalidate and Reread callbacks from Setup now, so a late change marks the
        // result as out of date before the wait below looks at it.
        Set->CheckAndUpdateWatched();
    }
    // The accepted mesh must be the one of the file and options shown, not an older or empty preview;
    // the wait is bounded so that a computation that never ends cannot hang the window.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(MaxResultWaitSeconds);
    // The normal frame loop does not run while this function blocks, so the preview is ticked here
    // to start work and collect results. The short sleep leaves processor time to the background
    // computation.
    while (!EditCompute->HaveValidResult() && std::chrono::steady_clock::now() < Deadline)
    {
        EditCompute->Tick(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked again, because the loop may have ended by the deadline and not by a result. False
    // tells Shutdown to import nothing.
    return EditCompute->HaveValidResult();
}

void UImportMeshTool::Shutdown(EToolShutdownType ShutdownType)
{
    // An accept without a loaded file is treated like a cancel from here on.
    const bool bAccept = ShutdownType == EToolShutdownType::Accept && CanAccept();
    // The wait has to come before EditCompute is shut down, and a cancel skips it so that closing
    // the tool does not block.
    const bool bHaveResult = bAccept && EditCompute && WaitForCurrentResult();
    // Options are saved on cancel as well, so the next run starts with the last ones used.
    ImportFunctions->SaveProperties(this);
    OutputTypeProperties->SaveProperties(this);
    TransformOptions->SaveProperties(this);
    OBJFormatOptions->SaveProperties(this);
    VisualizationOptions->SaveProperties(this);
    // Must come before the preview is shut down, since the display reads its mesh through a
    // pointer to it.
    if (MeshElementsDisplay) MeshElementsDisplay->Disconnect();
    if (!EditCompute) return;
    // Ends the computation and hands over the last mesh, so it is called for a cancel too, where
    // the result is simply dropped.
    FDynamicMeshOpResult Result = EditCompute->Shutdown();
    // Cleared so that the watch callbacks and OnTick, which test this pointer, do not use a
    // preview that has been shut down.
    EditCompute = nullptr;
    if (!bAccept) return;
    if (!bHaveResult || !Result.Mesh || Result.Mesh->TriangleCount() == 0)
    {
        // An empty object would pass for a successful import.
        GetToolManager()->DisplayMessage(
            FText::Format(LOCTEXT("NothingImported", "Nothing was imported: {0} gave no triangles"), FText::FromString(CurrentFilePath)),
            EToolMessageLevel::UserError);
        return;
    }
    CreateMeshObject(std::move(*Result.Mesh));
}

void UImportMeshTool::CreateMeshObject(FDynamicMesh3&& Mesh)
{
    // An empty name would leave the new object unnamed, so "Mesh" takes its place.
    const FString BaseName = OutputTypeProperties->ActorName.empty() ? FString("Mesh") : OutputTypeProperties->ActorName;
    // Creating the object and selecting it lie in one transaction, so a single undo takes back
    // both.
    GetToolManager()->BeginUndoTransaction(LOCTEXT("ImportMesh", "Import Mesh"));
    FCreateMeshObjectParams Params;
    Params.TargetWorld = TargetWorld.Get();
    Params.Transform = GetPlacementTransform();
    Params.BaseName = BaseName;
    // The mesh is moved and not copied, as imported meshes can be large; Mesh must not be used
    // after this line.
    Params.SetMesh(std::move(Mesh));
    // Adds the output type chosen in the panel to the parameters, so it has to run before they are
    // moved into the call below.
    OutputTypeProperties->ConfigureCreateMeshObjectParams(Params);
    const FCreateMeshObjectResult Result = UE::Modeling::CreateMeshObject(GetToolManager(), std::move(Params));
    // The selection changes only if an actor was really created; otherwise the user's present
    // selection stays.
    if (Result.IsOK() && Result.NewActor)
    {
        ToolSelectionUtil::SetNewActorSelection(GetToolManager(), Result.NewActor);
    }
    // Reached whether or not the creation worked, so the transaction is not left open.
    GetToolManager()->EndUndoTransaction();
}

#undef LOCTEXT_NAMESPACE
