// The "Fill Holes" tool end to end on a box with a hole in its top and one in its bottom: a click
// on the top hole's border selects it, and accept closes exactly that hole in one undo step "Hole
// Fill Tool", compacted, with fill triangles that carry no UVs in any layer (in the preview too);
// a mesh without attributes fills as well; every fill type closes both holes after "Select All";
// the statistics count the holes; cancel commits nothing; the settings carry over to the next run;
// the panel is found by the tool's class, shows the smooth options only for the smooth fill and
// resets both option sets.

#include "ModelingToolFixture.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "MeshBoundaryLoops.h"
#include "PreviewMesh.h"
#include "Tools/HoleFill/QKHoleFillTool.h"
#include "Tools/HoleFill/QKHoleFillToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/RangeWidgets.h"
#include "ZorvaneUI/TextWidgets.h"

namespace
{
// Half the box's edge length, so the two cut faces lie at Z = 50 and Z = -50. The cuts, the click
// helper's height filter and the check on which hole remains all depend on this value.
constexpr double HalfSize = 50.0;

using UE::Geometry::FDynamicMeshUVOverlay;

// Gives each test a fresh, selected object with two holes, and keeps the same mesh in Holed as the
// baseline for triangle counts. SetUp registers the tool and its panel classes first, so a test
// body can call Begin straight away.
class FHoleFillToolFixture : public FModelingToolFixture
{
protected:
    void SetUp() override
    {
        FModelingToolFixture::SetUp();
        // Saved settings live on the class default objects, which outlast a single test. Without
        // the clearing, a fill type left by one test would be restored into the next and the
        // results would depend on test order.
        for (UInteractiveToolPropertySet* Defaults : std::initializer_list<UInteractiveToolPropertySet*>{
                 GetMutableDefault<UHoleFillToolProperties>(), GetMutableDefault<USmoothHoleFillProperties>()})
            Defaults->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UQKHoleFillTool>(), "Fill Holes",
                                                          NewObject<UQKHoleFillToolBuilder>(GetTransientPackage()));
        ToolUI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
        ASSERT_NE(ToolUI, nullptr);
        // The instance pointer is static, so TearDown has to take it back.
        UZVToolUISubsystem::SetInstance(ToolUI);
        ToolUI->RegisterToolUIClasses();
        Holed = MakeHoledBox();
        // A failure inside CutHoleAround returns from that helper alone. This count stops the test
        // here if either cut went wrong, since a fatal failure in SetUp keeps the body from
        // running.
        ASSERT_EQ(HolesOf(Holed).size(), 2u);
        Object = AddObject(Holed);
        Select({Object});
    }
    void TearDown() override
    {
        // Cleared before the base fixture is torn down, so the static pointer is not left
        // referring to a subsystem that belonged to this test's application.
        UZVToolUISubsystem::SetInstance(nullptr);
        FModelingToolFixture::TearDown();
    }

    /** The box with the two holes, its UVs also copied into a second UV layer. */
    static FDynamicMesh3 MakeHoledBox()
    {
        // Needs a box with a vertex at the centre of its top and bottom faces, because
        // CutHoleAround looks for exactly that point.
        FDynamicMesh3 Mesh = MakeBox(FVector3d(HalfSize, HalfSize, HalfSize));
        CutHoleAround(Mesh, FVector3d(0, 0, HalfSize));
        CutHoleAround(Mesh, FVector3d(0, 0, -HalfSize));
        if (Mesh.HasAttributes())
        {
            Mesh.Attributes()->SetNumUVLayers(2);
            // Copied after the cuts, so both layers cover the same surviving triangles and one
            // expected count serves for both.
            Mesh.Attributes()->GetUVLayer(1)->Copy(*Mesh.Attributes()->GetUVLayer(0));
        }
        return Mesh;
    }
    /** Removes the triangles around the vertex at Centre, leaving a hole in the face. */
    static void CutHoleAround(FDynamicMesh3& Mesh, const FVector3d& Centre)
    {
        for (int32 VertexID : Mesh.VertexIndicesItr())
            if ((Mesh.GetVertex(VertexID) - Centre).Length() < 1e-6)
            {
                std::vector<int32_t> Ring;
                // The ring is collected before anything is removed, because removing a triangle
                // changes the vertex's own triangle list.
                Mesh.GetVtxTriangles(VertexID, Ring);
                for (int32_t TriangleID : Ring)
                    Mesh.RemoveTriangle(TriangleID);
                // Returns at once: the vertex iteration must not go on over a mesh that has just
                // been changed.
                return;
            }
        FAIL() << "no vertex at the hole's centre";
    }
    /** The height of each hole of Mesh (every hole here lies in the top or the bottom face). */
    static std::vector<double> HolesOf(const FDynamicMesh3& Mesh)
    {
        UE::Geometry::FMeshBoundaryLoops Loops(&Mesh, true);
        std::vector<double> Heights;
        // One vertex per loop is enough, since a hole cut into a flat face has all its border at
        // one height. The box as cut gives 50 and -50, in whatever order the loops are found.
        for (const UE::Geometry::FEdgeLoop& Loop : Loops.Loops)
            Heights.push_back(Mesh.GetVertex(Loop.Vertices.front()).Z);
        return Heights;
    }

    /** Per UV layer of Mesh: how many triangles have UVs, and whether every element is in use. */
    struct FLayerUse
    {
        int32 WithUVs = 0;
        int32 WithoutUVs = 0;
        // Starts true and is lowered by the first element without a triangle; a layer with no
        // elements therefore passes.
        bool bNoUnusedElements = true;
    };
    static std::vector<FLayerUse> UVUseOf(const FDynamicMesh3& Mesh)
    {
        std::vector<FLayerUse> Layers;
        // A mesh without attributes yields an empty list, and a loop over that list checks
        // nothing. Callers that rely on the layers have to check for attributes or the layer count
        // themselves.
        for (int32 Layer = 0; Mesh.HasAttributes() && Layer < Mesh.Attributes()->NumUVLayers(); ++Layer)
        {
            const FDynamicMeshUVOverlay& UVs = *Mesh.Attributes()->GetUVLayer(Layer);
            FLayerUse Use;
            for (int32 TriangleID : Mesh.TriangleIndicesItr())
                (UVs.IsSetTriangle(TriangleID) ? Use.WithUVs : Use.WithoutUVs) += 1;
            std::vector<int32_t> Users;
            for (int32 ElementID : UVs.ElementIndicesItr())
            {
                UVs.GetElementTriangles(ElementID, Users);
                Use.bNoUnusedElements = Use.bNoUnusedElements && !Users.empty();
            }
            Layers.push_back(Use);
        }
        return Layers;
    }

    // Null when the tool does not start or is of another class, so the tests assert on the result
    // before using it.
    UQKHoleFillTool* Begin() { return Cast<UQKHoleFillTool>(Tools->BeginToolByName("Fill Holes")); }

    /** A click straight down onto a triangle along the top hole's border, as the viewport sends it. */
    void ClickTopHoleBorder(UQKHoleFillTool* Tool)
    {
        const FDynamicMesh3& Mesh = *Tool->GetInputMesh();
        for (int32 EdgeID : Mesh.EdgeIndicesItr())
        {
            if (!Mesh.IsBoundaryEdge(EdgeID))
                continue;
            // A boundary edge has a single triangle, stored in A. Its centroid is aimed at rather
            // than the edge, so the ray meets the surface well inside a triangle.
            const FVector3d Centroid = Mesh.GetTriCentroid(Mesh.GetEdgeT(EdgeID).A);
            // Skips the bottom hole, whose border lies at -50, and any border triangle that
            // belongs to a side face, whose centroid is below 50.
            if (Centroid.Z < HalfSize - 1e-6)
                continue;
            // The ray starts at Z = 150 and points down, so it reaches the top face before any
            // other part of the box.
            const FInputDeviceRay Click(FRay(Centroid + FVector3d(0, 0, 100), FVector3d(0, 0, -1)));
            // A failed assertion leaves this helper but not the calling test.
            ASSERT_TRUE(Tool->IsHitByClick(Click).bHit);
            Tool->OnClicked(Click);
            return;
        }
        FAIL() << "no border of the top hole";
    }

    static std::string Text(const FText& Value) { return std::string(Value.ToString()); }
    std::string LastTransactionName() const
    {
        // An empty history gives an empty name, so a comparison fails normally instead of reading
        // the back of an empty list.
        return History()->GetTransactions().empty() ? std::string()
                                                    : Text(History()->GetTransactions().back().Description);
    }

    UZVToolUISubsystem* ToolUI = nullptr;
    // Never changed after SetUp. Its triangle count is the number of triangles expected to keep
    // their UVs after a fill.
    FDynamicMesh3 Holed;
    UDynamicMeshSO* Object = nullptr;
};
} // namespace

TEST_F(FHoleFillToolFixture, AClickedHoleIsFilledInOneUndoStepWithoutUVs)
{
    // Without attributes UVUseOf would return no layers and the UV loop over the preview would
    // pass without checking anything.
    ASSERT_TRUE(Holed.HasAttributes());
    ASSERT_FALSE(Holed.IsCompact()) << "the cut leaves free slots for the commit to compact";
    UQKHoleFillTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    EXPECT_FALSE(Object->GetMeshComponent()->IsVisible());
    ClickTopHoleBorder(Tool);
    ASSERT_EQ(Tool->GetSelectedHoles().size(), 1u);
    // The statistics and the preview mesh are read after the fill has finished; earlier they could
    // still describe the state before it.
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    EXPECT_EQ(Text(Tool->Statistics->InitialHoles), "2");
    EXPECT_EQ(Text(Tool->Statistics->SelectedHoles), "1");
    EXPECT_EQ(Text(Tool->Statistics->SuccessfulFills), "1");
    EXPECT_EQ(Text(Tool->Statistics->FailedFills), "0");
    EXPECT_EQ(Text(Tool->Statistics->RemainingHoles), "1");
    // The preview shows the fill without UVs already, in both layers.
    Tool->Preview->PreviewMesh->ProcessMesh([&](const FDynamicMesh3& Preview) {
        ASSERT_GT(Preview.TriangleCount(), Holed.TriangleCount());
        for (const FLayerUse& Layer : UVUseOf(Preview))
        {
            EXPECT_EQ(Layer.WithUVs, Holed.TriangleCount());
            // Whatever the preview has beyond the input's triangles is the fill, and it must match
            // the number without UVs exactly.
            EXPECT_EQ(Layer.WithoutUVs, Preview.TriangleCount() - Holed.TriangleCount());
        }
    });
    const int32 Transactions = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());

    const FDynamicMesh3 Filled = MeshOf(Object);
    const std::vector<double> Remaining = HolesOf(Filled);
    ASSERT_EQ(Remaining.size(), 1u);
    // The hole left over is at -50, which shows that the clicked top hole was filled and not the
    // other one.
    EXPECT_NEAR(Remaining[0], -HalfSize, 1e-6);
    EXPECT_TRUE(Filled.IsCompact());
    EXPECT_TRUE(Object->GetMeshComponent()->IsVisible());
    // The input's triangles keep their UVs in both layers; only the fill's are unset, and the
    // elements they used are gone.
    const std::vector<FLayerUse> Layers = UVUseOf(Filled);
    ASSERT_EQ(Layers.size(), 2u);
    for (const FLayerUse& Layer : Layers)
    {
        EXPECT_EQ(Layer.WithUVs, Holed.TriangleCount());
        EXPECT_EQ(Layer.WithoutUVs, Filled.TriangleCount() - Holed.TriangleCount());
        EXPECT_GT(Layer.WithoutUVs, 0);
        EXPECT_TRUE(Layer.bNoUnusedElements);
    }

    ASSERT_EQ(NumTransactions(), Transactions + 1);
    EXPECT_EQ(LastTransactionName(), "Hole Fill Tool");
    History()->Undo();
    EXPECT_EQ(MeshOf(Object).TriangleCount(), Holed.TriangleCount());
    EXPECT_EQ(HolesOf(MeshOf(Object)).size(), 2u);
}

TEST_F(FHoleFillToolFixture, AMeshWithoutAttributesIsFilledAsWell)
{
    FDynamicMesh3 Plain = Holed;
    // Works on a copy, so Holed keeps its attributes.
    Plain.DiscardAttributes();
    UDynamicMeshSO* PlainObject = AddObject(Plain);
    Select({PlainObject});
    UQKHoleFillTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    Tool->RequestAction(EHoleFillToolActions::SelectAll);
    // Gives the tool a tick to act on the requested action before the preview is waited for.
    Frame();
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    ASSERT_TRUE(Tools->AcceptActiveTool());
    EXPECT_TRUE(MeshOf(PlainObject).IsClosed());
    EXPECT_EQ(LastTransactionName(), "Hole Fill Tool");
}

TEST_F(FHoleFillToolFixture, EveryFillTypeClosesEverySelectedHole)
{
    const EHoleFillOpFillType Types[] = {EHoleFillOpFillType::TriangleFan, EHoleFillOpFillType::PolygonEarClipping,
                                         EHoleFillOpFillType::Planar, EHoleFillOpFillType::Minimal,
                                         EHoleFillOpFillType::Smooth};
    for (EHoleFillOpFillType Type : Types)
    {
        SCOPED_TRACE(int(Type));
        UQKHoleFillTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        // Set in every round, because the tool would otherwise start with the type saved by the
        // previous one.
        Tool->Properties->FillType = Type;
        Tool->RequestAction(EHoleFillToolActions::SelectAll);
        Frame();
        ASSERT_EQ(Tool->GetSelectedHoles().size(), 2u);
        ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
        EXPECT_EQ(Text(Tool->Statistics->SuccessfulFills), "2");
        EXPECT_EQ(Text(Tool->Statistics->RemainingHoles), "0");
        ASSERT_TRUE(Tools->AcceptActiveTool());
        const FDynamicMesh3 Filled = MeshOf(Object);
        EXPECT_TRUE(Filled.IsClosed());
        for (const FLayerUse& Layer : UVUseOf(Filled))
            EXPECT_EQ(Layer.WithUVs, Holed.TriangleCount()) << "input triangles keep their UVs";
        // Brings back both holes, so the next fill type starts from the same mesh; the assertion
        // after it ends the loop if that fails.
        History()->Undo();
        ASSERT_EQ(HolesOf(MeshOf(Object)).size(), 2u);
    }
}

TEST_F(FHoleFillToolFixture, ClearingOrCancellingCommitsNothingAndSettingsCarryOver)
{
    UQKHoleFillTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    // Differs from Minimal, the type a reset gives, so finding Planar in the second run proves
    // that it was restored.
    Tool->Properties->FillType = EHoleFillOpFillType::Planar;
    Tool->RequestAction(EHoleFillToolActions::SelectAll);
    Frame();
    // Holes are selected first and then cleared, so the empty selection comes from the action and
    // not from an untouched start.
    Tool->RequestAction(EHoleFillToolActions::ClearSelection);
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    EXPECT_EQ(Text(Tool->Statistics->SelectedHoles), "0");
    EXPECT_EQ(Text(Tool->Statistics->RemainingHoles), "2");
    const int32 Transactions = NumTransactions();
    // The return value is ignored: what counts is that accepting with no hole selected adds no
    // transaction.
    Tools->AcceptActiveTool();
    EXPECT_EQ(NumTransactions(), Transactions);

    Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->Properties->FillType, EHoleFillOpFillType::Planar) << "restored from the last run";
    ClickTopHoleBorder(Tool);
    // The fill is complete before the cancel, so there is a finished result that must be dropped.
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    Tools->CancelOrCompleteActiveTool(true);
    EXPECT_EQ(NumTransactions(), Transactions);
    EXPECT_EQ(HolesOf(MeshOf(Object)).size(), 2u);
    EXPECT_TRUE(Object->GetMeshComponent()->IsVisible());
}

TEST_F(FHoleFillToolFixture, PanelShowsSmoothOptionsForSmoothFillAndResets)
{
    UQKHoleFillTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = OpenSettings(Tool);
    ASSERT_TRUE(Cast<UQKHoleFillToolUI>(Settings->ActiveToolUI.Get())) << "found through the tool's class";
    ZV::ControlPanel& Panel = *Settings->Panel;
    auto Constrain = FindWidget<ZV::Checkbox>(Panel, "Constrain To Hole");
    auto RemeshWidth = FindWidget<ZV::IntSlider>(Panel, "Remesh Width");
    auto Smoothness = FindWidget<ZV::RealSlider>(Panel, "Smoothness");
    ASSERT_TRUE(Constrain && RemeshWidth && Smoothness);
    ASSERT_TRUE(FindWidget<ZV::TextView>(Panel, "Remaining"));

    // No frame runs between these assignments and the checks, so a widget's visibility has to
    // follow the settings immediately.
    Tool->Properties->FillType = EHoleFillOpFillType::Minimal;
    EXPECT_FALSE(Constrain->IsVisible());
    EXPECT_FALSE(Smoothness->IsVisible());
    Tool->Properties->FillType = EHoleFillOpFillType::Smooth;
    EXPECT_TRUE(Constrain->IsVisible());
    EXPECT_TRUE(Smoothness->IsVisible());
    // The width depends on two settings: it shows when the fill is smooth and not constrained to
    // the hole. Here the constraint is still on.
    EXPECT_FALSE(RemeshWidth->IsVisible());
    Tool->SmoothHoleFillProperties->bConstrainToHoleInterior = false;
    EXPECT_TRUE(RemeshWidth->IsVisible());

    auto SelectAll = FindWidget<ZV::ActionButton>(Panel, "Select All");
    ASSERT_TRUE(SelectAll);
    SelectAll->Execute();
    Frame();
    EXPECT_EQ(Tool->GetSelectedHoles().size(), 2u);
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    auto Clear = FindWidget<ZV::ActionButton>(Panel, "Clear");
    ASSERT_TRUE(Clear);
    Clear->Execute();
    Frame();
    EXPECT_TRUE(Tool->GetSelectedHoles().empty());

    // By now the fill type is Smooth, the constraint is off and the density is 4, so each of the
    // three checks after the reset sees a real change.
    Tool->SmoothHoleFillProperties->FillDensityScalar = 4.0;
    ResetFromMenu(Panel);
    EXPECT_EQ(Tool->Properties->FillType, EHoleFillOpFillType::Minimal);
    EXPECT_TRUE(Tool->SmoothHoleFillProperties->bConstrainToHoleInterior);
    EXPECT_EQ(Tool->SmoothHoleFillProperties->FillDensityScalar, 1.0);
    // The reset touches the options and leaves the hole count as it was.
    EXPECT_EQ(Text(Tool->Statistics->InitialHoles), "2");
    Tools->CancelOrCompleteActiveTool(true);
}

TEST_F(FHoleFillToolFixture, PanelBuildsNothingForAnotherTool)
{
    auto* PanelObject = NewObject<UQKHoleFillToolUI>(GetTransientPackage());
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    // With a null tool the panel must neither keep the control panel nor add widgets to it.
    PanelObject->InitializeUI(nullptr, Panel);
    EXPECT_FALSE(PanelObject->GetControlPanel());
    EXPECT_FALSE(FindWidget<ZV::Checkbox>(*Panel, "Remove Isolated Tris"));
}
