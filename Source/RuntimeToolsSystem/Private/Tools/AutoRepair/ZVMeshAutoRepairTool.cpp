// UZVMeshAutoRepairTool: the repair round trip on the game thread, its post-processing, the preview
// and the one-step commit.

#include "Tools/AutoRepair/ZVMeshAutoRepairTool.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InteractiveToolManager.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "ModelingToolTargetUtil.h"
#include "Operations/Boolean/MeshSelfUnion.h"
#include "Operations/Repair/RemoveHiddenGeometry.h"
#include "PreviewMesh.h"
#include "ToolSetupUtil.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZVCSharpSubsystem.h"

// The panel casts its entries 0 None, 1 Interior and 2 Occluded straight to this enumeration, and
// RecomputeRepair hands the value to the repair as a number. The numeric values must therefore
// stay in step with both.
IMPLEMENT_ENUM(EMeshAutoRepairRemoveMode, "RuntimeToolsSystem", None, Interior, Occluded)

BEGIN_OBJECT_CLASS(UZVMeshAutoRepairToolSettings, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(RepairTolerance)
    OBJECT_PROPERTY(MinEdgeLength)
    OBJECT_PROPERTY(ErosionIterations)
    OBJECT_PROPERTY(RemoveMode)
    OBJECT_PROPERTY(bApplySelfUnion)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVMeshAutoRepairTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(PreviewMesh)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVMeshAutoRepairToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

namespace
{
// Shared by the failed repair and by an accept that has nothing to commit, so both give the same
// message.
FText NoRepairedMeshText()
{
    return NSLOCTEXT("UZVMeshAutoRepairTool", "NoRepairedMesh",
                     "AutoRepair returned no mesh: the object is left unchanged");
}

// The repair hands meshes back wound the other way, without normals the scene can use. With the
// self-union, hidden geometry goes after the union: removing it first cuts shells that pass through
// each other open where they meet, and the union of open shells leaves spikes and holes there.
void PostProcessRepairedMesh(FDynamicMesh3& Mesh, bool bApplySelfUnion, EMeshAutoRepairRemoveMode RemoveAfterUnion)
{
    Mesh.ReverseOrientation(true);
    Mesh.EnableAttributes();
    // The normal overlay belongs to the attribute set, so attributes are enabled first. Computing
    // the normals after the reversal makes them follow the corrected winding.
    UE::Geometry::FMeshNormals::InitializeOverlayToPerVertexNormals(Mesh.Attributes()->PrimaryNormals(), true);
    if (!bApplySelfUnion)
        return;
    // The union works on a copy. If it fails, Mesh is still the repaired mesh from before the
    // union, and the hidden-geometry step below runs on that instead.
    FDynamicMesh3 United(Mesh);
    UE::Geometry::FMeshSelfUnion Union(&United);
    if (Union.Compute().Succeeded())
    {
        Mesh = std::move(United);
        Mesh.CompactInPlace();
    }
    if (RemoveAfterUnion == EMeshAutoRepairRemoveMode::None)
        return;
    UE::Geometry::FRemoveHiddenGeometryOptions Hidden;
    Hidden.Mode = RemoveAfterUnion == EMeshAutoRepairRemoveMode::Interior ? UE::Geometry::EHiddenGeometryMode::Interior
                                                                          : UE::Geometry::EHiddenGeometryMode::Occluded;
    UE::Geometry::RemoveHiddenGeometry(Mesh, Hidden);
}

FText NativeRepairText()
{
    return NSLOCTEXT("UZVMeshAutoRepairTool", "NativeRepair", "No .NET runtime is installed: the built-in repair ran");
}
} // namespace

void UZVMeshAutoRepairTool::Setup()
{
    USingleSelectionMeshEditingTool::Setup();
    SetToolDisplayName(NSLOCTEXT("UZVMeshAutoRepairTool", "ToolName", "AutoRepair Mesh"));
    // Without a target, Settings and PreviewMesh stay null; OnTick, CanAccept and OnShutdown test
    // for that.
    if (!Target)
        return;

    // Every repair starts from this one copy, so changing a setting never repairs an already
    // repaired mesh. The scene object is hidden while the preview stands in its place, and
    // OnShutdown shows it again.
    SourceMesh = std::make_shared<FDynamicMesh3>(UE::ToolTarget::GetDynamicMeshCopy(Target));
    UE::ToolTarget::SetSourceObjectVisible(Target, false);

    Settings = NewObject<UZVMeshAutoRepairToolSettings>(this);
    AddToolPropertySource(Settings.Get());
    Settings->RestoreProperties(this);
    // A change only marks the result as stale. The repair itself waits for OnTick, so several
    // changes before one tick cost a single repair.
    const auto Invalidate = [this](auto) { bResultValid = false; };
    Settings->WatchProperty<double>(Settings->RepairTolerance, Invalidate);
    Settings->WatchProperty<double>(Settings->MinEdgeLength, Invalidate);
    Settings->WatchProperty<int32>(Settings->ErosionIterations, Invalidate);
    Settings->WatchProperty<EMeshAutoRepairRemoveMode>(Settings->RemoveMode, Invalidate);
    Settings->WatchProperty<bool>(Settings->bApplySelfUnion, Invalidate);

    PreviewMesh = NewObject<UPreviewMesh>(this);
    PreviewMesh->CreateInWorld(GetTargetWorld(), UE::ToolTarget::GetLocalToWorldTransform(Target));
    ToolSetupUtil::ApplyRenderingConfigurationToPreview(PreviewMesh.Get());
    PreviewMesh->SetMaterials(UE::ToolTarget::GetMaterialSet(Target).Materials);
    const bool bSceneLook = UZVSceneSubsystem::GetInstance() && ZV::GetSceneSelectedMaterial();
    ConfigurePreviewMeshComponent(PreviewMesh.Get(), bSceneLook, true, false);

    // Makes the first tick run a repair with the restored settings.
    bResultValid = false;
    GetToolManager()->DisplayMessage(NSLOCTEXT("UZVMeshAutoRepairTool", "ToolHelpMessage", "Autorepair the mesh"),
                                     EToolMessageLevel::UserNotification);
}

void UZVMeshAutoRepairTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    if (bResultValid || !PreviewMesh)
        return;
    RecomputeRepair();
    // Set even when the repair returned no mesh. Otherwise a failing repair, and its warning,
    // would run again on every tick; now it is tried again only after a setting changes.
    bResultValid = true;
}

void UZVMeshAutoRepairTool::RecomputeRepair()
{
    FAutoRepairMeshOptions Options;
    Options.RepairTolerance = Settings->RepairTolerance;
    Options.MinEdgeLength = Settings->MinEdgeLength;
    Options.ErosionIterations = Settings->ErosionIterations;
    const bool bRemoveAfterUnion = Settings->bApplySelfUnion;
    // Hidden geometry is removed in one place only. With Interior chosen and the self-union on,
    // the repair gets 0 (None) and the post-processing gets Interior; with the self-union off, the
    // repair gets Interior and the post-processing None.
    Options.RemoveMode = bRemoveAfterUnion ? int32(EMeshAutoRepairRemoveMode::None) : int32(Settings->RemoveMode);
    FDynamicMesh3 Result;
    // The flag is rewritten by each run, so a failure after an earlier success also withdraws the
    // right to accept.
    bHaveRepairedMesh = RunAutoRepairMesh(*SourceMesh, &Result, Options);
    if (!bHaveRepairedMesh)
    {
        // Nothing to show but the object as it is, and nothing that accept could commit.
        PreviewMesh->UpdatePreview(SourceMesh.get());
        GetToolManager()->DisplayMessage(NoRepairedMeshText(), EToolMessageLevel::UserWarning);
        return;
    }
    PostProcessRepairedMesh(Result, Settings->bApplySelfUnion, bRemoveAfterUnion ? Settings->RemoveMode : EMeshAutoRepairRemoveMode::None);
    // Result is moved into the preview, which from here holds the only repaired mesh; OnShutdown
    // takes it back from there.
    PreviewMesh->UpdatePreview(std::move(Result));
    const UZVCSharpSubsystem* CSharp = UZVCSharpSubsystem::Get();
    if (!bToldNativeRepair && CSharp && CSharp->IsUsingNativeRepair())
    {
        // Said once per session of the tool: every settings change repairs again.
        GetToolManager()->DisplayMessage(NativeRepairText(), EToolMessageLevel::UserNotification);
        bToldNativeRepair = true;
    }
}

bool UZVMeshAutoRepairTool::CanAccept() const
{
    // The preview alone is not enough: after a failed repair it shows the source mesh, which must
    // not be committed as a repair.
    return PreviewMesh && bHaveRepairedMesh;
}

void UZVMeshAutoRepairTool::OnShutdown(EToolShutdownType ShutdownType)
{
    // Settings are saved however the tool ends, so a cancelled session also passes its values on
    // to the next one.
    if (Settings)
        Settings->SaveProperties(this);
    if (Target)
        UE::ToolTarget::SetSourceObjectVisible(Target, true);
    if (!PreviewMesh)
        return;
    // CanAccept already refuses this case; if an accept arrives all the same, the user gets the
    // warning and no undo step is opened.
    if (ShutdownType == EToolShutdownType::Accept && !bHaveRepairedMesh)
        GetToolManager()->DisplayMessage(NoRepairedMeshText(), EToolMessageLevel::UserWarning);
    else if (ShutdownType == EToolShutdownType::Accept)
    {
        GetToolManager()->BeginUndoTransaction(NSLOCTEXT("UZVMeshAutoRepairTool", "OnAccept", "Repair Mesh"));
        // The mesh has to be taken out before the preview is disconnected below. The commit sits
        // inside the transaction, so one undo reverts the whole repair.
        std::unique_ptr<FDynamicMesh3> Repaired = PreviewMesh->ExtractPreviewMesh();
        if (Repaired)
            UE::ToolTarget::CommitDynamicMeshUpdate(Target, *Repaired, true);
        GetToolManager()->EndUndoTransaction();
    }
    PreviewMesh->Disconnect();
    // A null preview makes later OnTick calls return at once and CanAccept answer false.
    PreviewMesh = nullptr;
}

void UZVMeshAutoRepairTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(Settings.Get());
}

USingleSelectionMeshEditingTool* UZVMeshAutoRepairToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    // The tool manager of the given state becomes the new tool's outer object.
    return NewObject<UZVMeshAutoRepairTool>(SceneState.ToolManager);
}
