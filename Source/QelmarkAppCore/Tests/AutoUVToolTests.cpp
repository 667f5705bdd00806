// The "Auto UV" tool end to end on the headless application: the unset-only flag as the object's
// UVs set it, a full layout accepted and undone, the unset-only layout keeping every existing UV,
// cancel, and the panel found through the tool-UI registry with its display and reset behaviour.
#include "ModelingToolFixture.h"
#include "PanelTestUtils.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "Materials/Material.h"
#include "Tools/AutoUV/QKAutoUVTool.h"
#include "Tools/AutoUV/QKAutoUVToolUI.h"
#include "ZorvaneUI/WidgetFactory.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace UE::Geometry;

namespace
{
/** Triangles with area whose UVs are missing, turned over or collapsed. */
int32 CountBadUVTriangles(const FDynamicMesh3& Mesh)
{
    // A mesh without attributes, or without a first UV layer, leaves this pointer null, and then
    // every triangle counts as bad, so a lost layer can't pass as a good layout.
    const FDynamicMeshUVOverlay* UVs = Mesh.HasAttributes() ? Mesh.Attributes()->GetUVLayer(0) : nullptr;
    if (!UVs) return Mesh.TriangleCount();
    int32 Bad = 0;
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        // Unset triangles have no UV elements to read, so they are counted and skipped before
        // GetTriElements.
        if (!UVs->IsSetTriangle(Tid)) { ++Bad; continue; }
        FVector2f A, B, C;
        UVs->GetTriElements(Tid, A, B, C);
        // This is twice the signed UV area with the order A, C, B as positive. A=(0,0), B=(0,1),
        // C=(1,0) gives 1*1 - 0*0 = 1 and is good; swapping B and C gives -1, turned over.
        // Collapsed corners give 0. Writing it as a negated "> 0" also counts NaN as bad, which
        // "<= 0" would miss.
        if (!(double(C.X - A.X) * (B.Y - A.Y) - double(C.Y - A.Y) * (B.X - A.X) > 0)) ++Bad;
    }
    return Bad;
}

// Returns the UVs in the triangle's own corner order, so == on two results is an exact float
// comparison. The mesh must have a UV layer and the triangle must be set; neither is checked here.
std::vector<FVector2f> CornerUVs(const FDynamicMesh3& Mesh, int32 Tid)
{
    FVector2f A, B, C;
    Mesh.Attributes()->GetUVLayer(0)->GetTriElements(Tid, A, B, C);
    return {A, B, C};
}
} // namespace

class FAutoUVToolTest : public FModelingToolFixture
{
protected:
    void SetUp() override
    {
        FModelingToolFixture::SetUp();
        // Property sets keep saved values in a cache on their default objects, which outlive a
        // single test. Clearing both caches makes each test start from the class defaults instead
        // of what an earlier tool run saved.
        for (UInteractiveToolPropertySet* Defaults : std::initializer_list<UInteractiveToolPropertySet*>{
                 GetMutableDefault<UQKAutoUVToolSettings>(), GetMutableDefault<UQKAutoUVTool_VisualizationOptions>()})
            Defaults->CachedPropertiesMap.clear();
        // Start() begins the tool by this same name, so the two strings must match. The base SetUp
        // has to run first because it provides Tools.
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UQKAutoUVTool>(), "Auto UV",
                                                          NewObject<UQKAutoUVToolBuilder>(GetTransientPackage()));
    }

    // The object becomes the selection before the tool begins, since the builder works from the
    // selection. Null means the tool did not start or has another type, so callers assert on the
    // result.
    UQKAutoUVTool* Start(UDynamicMeshSO* Object)
    {
        Select({Object});
        return Cast<UQKAutoUVTool>(Tools->BeginToolByName("Auto UV"));
    }
    // Accept and Cancel both run one frame after ending the tool, so the checks that follow see
    // the scene after a tick.
    void Accept() { Tools->AcceptActiveTool(); Frame(); }
    void Cancel() { Tools->CancelOrCompleteActiveTool(true); Frame(); }
};

TEST_F(FAutoUVToolTest, FullLayoutIsOneUndoStepWithTheSelectionClear)
{
    UDynamicMeshSO* Object = AddObject(MakeSphere(), FTransform(FQuat::Identity, FVector(100, 0, 0)));
    // Every triangle has UVs, so "Unset Only" (on by default) starts off.
    Object->EnableElementSelection();
    // The three selected triangles give the accept a selection to clear, which accounts for the
    // first of the two records checked below.
    Object->ModifyTriangleSelectionFromList({0, 1, 2}, false);
    // A copy by value, taken before the tool starts, so it stays as the baseline for the accept
    // and undo checks.
    const FDynamicMesh3 Before = MeshOf(Object);

    UQKAutoUVTool* Tool = Start(Object);
    ASSERT_NE(Tool, nullptr);
    // Counted after the tool has started, so only steps made from here on can change the result.
    const int32 StepsBefore = NumTransactions();
    EXPECT_FALSE(Tool->bMeshHasUnsetUVs);
    EXPECT_FALSE(Tool->Settings->bRegenerateUnsetOnly);
    // The object is hidden while the tool's preview stands in for it; accepting has to show it
    // again.
    EXPECT_FALSE(Object->IsVisible());
    ASSERT_TRUE(WaitForResult(Tool));
    // The preview sits where the object is.
    EXPECT_TRUE(Tool->EditCompute->GetPreviewMesh()->GetTransform().GetTranslation().Equals(FVector(100, 0, 0)));
    Accept();

    EXPECT_TRUE(Object->IsVisible());
    const FDynamicMesh3 After = MeshOf(Object);
    EXPECT_EQ(After.TriangleCount(), Before.TriangleCount());
    EXPECT_EQ(CountBadUVTriangles(After), 0);
    EXPECT_FALSE(Object->HasElementSelection());
    // Asserted, not just expected, because the next line calls back() on the transaction list.
    ASSERT_EQ(NumTransactions(), StepsBefore + 1);
    const FChangeHistoryTransaction& Step = History()->GetTransactions().back();
    EXPECT_EQ(Step.Description.ToString(), "Auto UV");
    ASSERT_EQ(Step.Records.size(), 2u);
    EXPECT_EQ(Step.Records[0].Description.ToString(), "Clear Selection");

    History()->Undo();
    Frame();
    const FDynamicMesh3 Undone = MeshOf(Object);
    // The element count catches seams left over from the new layout, and one sampled triangle
    // catches changed values. The selection must return with the same undo.
    EXPECT_EQ(Undone.Attributes()->GetUVLayer(0)->ElementCount(), Before.Attributes()->GetUVLayer(0)->ElementCount());
    EXPECT_EQ(CornerUVs(Undone, 7), CornerUVs(Before, 7));
    EXPECT_TRUE(Object->HasElementSelection());
}

TEST_F(FAutoUVToolTest, UnsetOnlyLaysOutTheMissingTrianglesAndKeepsTheRest)
{
    FDynamicMesh3 Mesh = MakeBox(FVector3d(40, 30, 20), 6);
    // One face of the box loses its UVs.
    std::vector<int32> Cleared;
    // The box is axis-aligned, so the top face has normal Z = 1 and the other faces have 0 or -1;
    // 0.9 picks exactly the top.
    for (int32 Tid : Mesh.TriangleIndicesItr())
        if (Mesh.GetTriNormal(Tid).Z > 0.9) Cleared.push_back(Tid);
    // Only the UVs go; the triangles and their IDs stay, which lets the checks below look up the
    // same Tid in Mesh and in After.
    for (int32 Tid : Cleared) Mesh.Attributes()->GetUVLayer(0)->UnsetTriangle(Tid);
    UDynamicMeshSO* Object = AddObject(Mesh);

    UQKAutoUVTool* Tool = Start(Object);
    ASSERT_NE(Tool, nullptr);
    EXPECT_TRUE(Tool->bMeshHasUnsetUVs);
    EXPECT_TRUE(Tool->Settings->bRegenerateUnsetOnly);
    ASSERT_TRUE(WaitForResult(Tool));
    Accept();

    const FDynamicMesh3 After = MeshOf(Object);
    // Triangles unset in the input are left out, as they have no old UVs to compare. The others
    // must match bit for bit, so even a repack that moved them slightly would fail.
    for (int32 Tid : Mesh.TriangleIndicesItr())
        if (Mesh.Attributes()->GetUVLayer(0)->IsSetTriangle(Tid)) EXPECT_EQ(CornerUVs(After, Tid), CornerUVs(Mesh, Tid)) << Tid;
    // The face got a layout of its own inside the unit square, none of it turned over.
    FDynamicMesh3 Face = After;
    // Stripping all but the cleared triangles makes the bad-triangle count judge the new layout
    // alone. The loop walks Mesh, not Face, because Face is losing triangles on the way.
    for (int32 Tid : Mesh.TriangleIndicesItr())
        if (std::find(Cleared.begin(), Cleared.end(), Tid) == Cleared.end()) Face.RemoveTriangle(Tid);
    EXPECT_EQ(CountBadUVTriangles(Face), 0);
    for (int32 Tid : Cleared)
        for (const FVector2f& UV : CornerUVs(After, Tid))
        {
            EXPECT_GE(UV.X, 0.0f);
            EXPECT_LE(UV.X, 1.0f);
            EXPECT_GE(UV.Y, 0.0f);
            EXPECT_LE(UV.Y, 1.0f);
        }
}

TEST_F(FAutoUVToolTest, CancelLeavesTheObjectAsItWas)
{
    UDynamicMeshSO* Object = AddObject(MakeSphere());
    const FDynamicMesh3 Before = MeshOf(Object);
    UQKAutoUVTool* Tool = Start(Object);
    ASSERT_NE(Tool, nullptr);
    const int32 StepsBefore = NumTransactions();
    // Waiting for the result first means that cancel has a finished layout to throw away, not just
    // an unfinished one.
    ASSERT_TRUE(WaitForResult(Tool));
    Cancel();
    EXPECT_TRUE(Object->IsVisible());
    EXPECT_EQ(NumTransactions(), StepsBefore);
    EXPECT_EQ(CornerUVs(MeshOf(Object), 11), CornerUVs(Before, 11));
}

TEST_F(FAutoUVToolTest, PanelFromTheRegistryDrivesTheDisplayAndResets)
{
    FDynamicMesh3 Mesh = MakeBox(FVector3d(20, 20, 20));
    // One unset triangle is enough for the tool to offer "Unset Only" and to turn it on.
    Mesh.Attributes()->GetUVLayer(0)->UnsetTriangle(0);
    UDynamicMeshSO* Object = AddObject(Mesh);
    UQKAutoUVTool* Tool = Start(Object);
    ASSERT_NE(Tool, nullptr);

    UZVToolUISubsystem* UI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
    ASSERT_NE(UI, nullptr);
    // The panel classes must be registered before CreateToolUI can find the one for this tool.
    UI->RegisterToolUIClasses();
    UZVInteractiveToolUI* PanelUI = UI->CreateToolUI(UQKAutoUVTool::StaticClass(), GetTransientPackage());
    ASSERT_NE(PanelUI, nullptr);
    EXPECT_EQ(PanelUI->GetClass(), UQKAutoUVToolUI::StaticClass());
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    PanelUI->InitializeUI(Tool, Panel);
    auto UnsetOnly = FindWidget<ZV::Checkbox>(*Panel, "Unset Only");
    ASSERT_TRUE(UnsetOnly);
    // Each lookup names a widget type as well as a label, so a row built with the wrong kind of
    // widget fails too.
    for (const char* Label : {"Patch Count", "Smooth Steps"}) EXPECT_TRUE(FindWidget<ZV::IntSlider>(*Panel, Label)) << Label;
    for (const char* Label : {"Normal Weight", "Smooth Alpha", "Distortion", "Angle", "Density"})
        EXPECT_TRUE(FindWidget<ZV::RealSlider>(*Panel, Label)) << Label;
    EXPECT_TRUE(FindWidget<ZV::EnumButtonSet>(*Panel, "Mode"));
    EXPECT_TRUE(FindWidget<ZV::ToggleButtonSet>(*Panel, "Overlays"));
    ASSERT_TRUE(WaitForResult(Tool));

    // Shaded shows the object's own materials, UVs the checker alone; density reaches the checker without a recompute.
    Tool->VisualizationOptions->VisualizationMode = EQKAutoUVVisualizationMode::Shaded;
    // Settings written directly take effect on the next frame, so each change is followed by one
    // before the materials are read.
    Frame();
    ASSERT_FALSE(Tool->EditCompute->StandardMaterials.empty());
    EXPECT_NE(Tool->EditCompute->StandardMaterials[0].Get(), Tool->CheckerMaterial.Get());
    Tool->VisualizationOptions->VisualizationMode = EQKAutoUVVisualizationMode::UVs;
    Tool->VisualizationOptions->CheckerDensity = 33.0f;
    Frame();
    ASSERT_EQ(Tool->EditCompute->StandardMaterials.size(), 1u);
    EXPECT_EQ(Tool->EditCompute->StandardMaterials[0].Get(), Tool->CheckerMaterial.Get());
    EXPECT_FLOAT_EQ(Tool->CheckerMaterial->GetScalarParameterValue(FName("Density")), 33.0f);
    // Still acceptable one frame after the density change, which shows that the finished layout
    // was kept.
    EXPECT_TRUE(Tool->CanAccept());

    Tool->Settings->TargetPatchCount = 7;
    Tool->Settings->bRegenerateUnsetOnly = false;
    Tool->VisualizationOptions->VisualizationMode = EQKAutoUVVisualizationMode::Shaded;
    // The changed values lie in two property sets, and the reset must reach both. The density is
    // still 33 from above and has to return to 100.
    ResetFromMenu(*Panel);
    EXPECT_EQ(Tool->Settings->TargetPatchCount, 100);
    EXPECT_TRUE(Tool->Settings->bRegenerateUnsetOnly);
    EXPECT_EQ(Tool->VisualizationOptions->VisualizationMode, EQKAutoUVVisualizationMode::UVs);
    EXPECT_FLOAT_EQ(Tool->VisualizationOptions->CheckerDensity, 100.0f);
    // The first tool must end before another can start on the second object.
    Cancel();

    // Without unset triangles the panel has no "Unset Only" row.
    UDynamicMeshSO* Complete = AddObject(MakeBox(FVector3d(20, 20, 20)), FTransform(FQuat::Identity, FVector(0, 100, 0)));
    UQKAutoUVTool* Second = Start(Complete);
    ASSERT_NE(Second, nullptr);
    auto SecondPanel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    UI->CreateToolUI(UQKAutoUVTool::StaticClass(), GetTransientPackage())->InitializeUI(Second, SecondPanel);
    EXPECT_FALSE(FindWidget<ZV::Checkbox>(*SecondPanel, "Unset Only"));
    // Finding "Patch Count" proves that this panel was filled, so the absent checkbox above is not
    // just the sign of an empty panel.
    EXPECT_TRUE(FindWidget<ZV::IntSlider>(*SecondPanel, "Patch Count"));
    Cancel();
}
