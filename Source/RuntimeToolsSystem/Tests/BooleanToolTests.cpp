// The "Boolean" tool end to end on two overlapping boxes: accept writes each operation's result into
// the first selected object and deletes the second in one undo step; undo brings both back and redo
// repeats it; the panel drives the operation and resets it; a broken result is said and never
// accepted; collapsing the seam's extra vertices keeps the shape.

#include "ModelingToolFixture.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "Generators/SphereGenerator.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Tools/Boolean/ZVMeshBooleanToolUI.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/EnumWidgets.h"

namespace
{
// The volume a closed mesh encloses (signed by its facing).
double EnclosedVolume(const UE::Geometry::FDynamicMesh3& Mesh)
{
    // Sums six times the signed volume of the tetrahedron between the origin and each triangle,
    // and divides once at the end. The result is negative when the faces point inward, so callers
    // take its absolute value.
    double Sum = 0.0;
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        FVector3d P0, P1, P2;
        Mesh.GetTriVertices(Tid, P0, P1, P2);
        Sum += P0.Dot(P1.Cross(P2));
    }
    return Sum / 6.0;
}

// Puts two overlapping boxes in the scene and selects them, A first. The order matters: the first
// one selected receives the result, and differences are named after it.
class FBooleanToolFixture : public FModelingToolFixture
{
protected:
    void SetUp() override
    {
        FModelingToolFixture::SetUp();
        // Both moved by their transforms: A spans x in [-60, 40], B spans x in [0, 100] and is wider in y
        // and z, so that no faces of the two lie in one plane.
        A = AddObject(MakeBox(FVector3d(50, 50, 50)), FTransform(FVector(-10, 0, 0)));
        // B's half sizes of 60 reach 10 past A's 50 in Y and Z. In X the two share the range from
        // 0 to 40.
        B = AddObject(MakeBox(FVector3d(50, 60, 60)), FTransform(FVector(50, 0, 0)));
        Select({A, B});
    }
    // Only starts the tool. Tests can therefore change settings before they wait for a result.
    UZVMeshBooleanTool* Begin() { return Cast<UZVMeshBooleanTool>(Tools->BeginToolByName("Boolean")); }

    UDynamicMeshSO* A = nullptr;
    UDynamicMeshSO* B = nullptr;
};
} // namespace

TEST_F(FBooleanToolFixture, AcceptReplacesTheFirstAndDeletesTheOthersInOneStep)
{
    struct FCase
    {
        EZVMeshBooleanOpType Operation;
        double MinX, MaxX;
    };
    // The X range of each result in world space. B minus A still starts at 0 and not at 40: A cuts
    // a pocket 100 wide into a face 120 wide, which leaves a rim at x = 0.
    const FCase Cases[] = {{EZVMeshBooleanOpType::DifferenceAB, -60, 0}, {EZVMeshBooleanOpType::DifferenceBA, 0, 100},
                           {EZVMeshBooleanOpType::Intersect, 0, 40}, {EZVMeshBooleanOpType::Union, -60, 100}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(int(Case.Operation));
        UZVMeshBooleanTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        EXPECT_TRUE(Tool->CSGProperties->bTryFixHoles);
        EXPECT_EQ(Tool->HandleSourcesProperties->OutputWriteTo, EBaseCreateFromSelectedTargetType::FirstInputObject);
        // Set on the tool's own settings; the check after the wait shows that it has reached the
        // engine's settings, where the two enumerations agree by number.
        Tool->RuntimeProperties->OperationType = Case.Operation;
        ASSERT_TRUE(WaitForResult(Tool));
        EXPECT_EQ(Tool->CSGProperties->Operation, ECSGOperation(uint8(Case.Operation))) << "the watcher drives the operation";
        const int32 Transactions = NumTransactions();
        // A still has its input mesh at this point, since the result is written on accept. This is
        // the count that undo must bring back.
        const int32 Triangles = MeshOf(A).TriangleCount();
        ASSERT_TRUE(Tools->AcceptActiveTool());

        EXPECT_TRUE(IsInScene(A));
        EXPECT_FALSE(IsInScene(B));
        EXPECT_EQ(Scene->GetNumObjects(), 1);
        const FDynamicMesh3 Result = MeshOf(A);
        EXPECT_TRUE(Result.IsClosed());
        // Measured in the world because A sits at x = -10: a result stored without allowing for
        // A's transform would be off by 10.
        const UE::Geometry::FAxisAlignedBox3d Bounds = WorldBounds(A);
        EXPECT_NEAR(Bounds.Min.X, Case.MinX, 1e-6);
        EXPECT_NEAR(Bounds.Max.X, Case.MaxX, 1e-6);
        EXPECT_TRUE(A->GetMeshComponent()->IsVisible());
        ASSERT_EQ(NumTransactions(), Transactions + 1) << "replace and delete are one step";

        History()->Undo();
        EXPECT_EQ(Scene->GetNumObjects(), 2);
        EXPECT_TRUE(IsInScene(A) && IsInScene(B));
        EXPECT_EQ(MeshOf(A).TriangleCount(), Triangles);
        History()->Redo();
        EXPECT_FALSE(IsInScene(B));
        EXPECT_EQ(MeshOf(A).TriangleCount(), Result.TriangleCount());
        // The second undo brings both boxes back for the next operation, and selecting them again
        // gives the next tool its inputs in the same order.
        History()->Undo();
        Select({A, B});
    }
}

TEST_F(FBooleanToolFixture, CancelKeepsBothObjectsAndRecordsNothing)
{
    UZVMeshBooleanTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    // Waits for a finished result first, so that cancelling has something to throw away.
    ASSERT_TRUE(WaitForResult(Tool));
    EXPECT_FALSE(A->GetMeshComponent()->IsVisible()) << "the preview stands in for the inputs";
    const int32 Transactions = NumTransactions();
    Tools->CancelOrCompleteActiveTool(false);
    EXPECT_EQ(NumTransactions(), Transactions);
    EXPECT_EQ(Scene->GetNumObjects(), 2);
    // Compares with a newly built box of the same size, since A's mesh was not saved beforehand.
    EXPECT_EQ(MeshOf(A).TriangleCount(), MakeBox(FVector3d(50, 50, 50)).TriangleCount());
    EXPECT_TRUE(A->GetMeshComponent()->IsVisible() && B->GetMeshComponent()->IsVisible());
}

TEST_F(FBooleanToolFixture, ThePanelSetsTheOperationAndResets)
{
    UZVMeshBooleanTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = OpenSettings(Tool);
    ASSERT_NE(Cast<UZVMeshBooleanToolUI>(Settings->ActiveToolUI.Get()), nullptr);
    ZV::ControlPanel& Panel = *Settings->Panel;
    auto Operation = FindWidget<ZV::EnumComboSelector>(Panel, "Operation");
    ASSERT_NE(Operation, nullptr);
    // Entry 3 of the list is Union. The widget writes the tool's setting at once, while the
    // engine's settings are checked only after the wait below.
    Operation->SetValue(3);
    EXPECT_EQ(Tool->RuntimeProperties->OperationType, EZVMeshBooleanOpType::Union);
    FindWidget<ZV::Checkbox>(Panel, "Fix Holes")->SetValue(false);
    ASSERT_TRUE(WaitForResult(Tool));
    EXPECT_EQ(Tool->CSGProperties->Operation, ECSGOperation::Union);
    EXPECT_FALSE(Tool->CSGProperties->bTryFixHoles);

    ResetFromMenu(Panel);
    EXPECT_EQ(Tool->RuntimeProperties->OperationType, EZVMeshBooleanOpType::DifferenceAB);
    EXPECT_FALSE(Tool->CSGProperties->bTryFixHoles) << "the class default, not the tool's start value";
    ASSERT_TRUE(WaitForResult(Tool));
    ASSERT_TRUE(Tools->AcceptActiveTool());
    // The difference ends at x = 0, while the union chosen earlier would reach 100, so this tells
    // which operation was really computed.
    EXPECT_NEAR(WorldBounds(A).Max.X, 0.0, 1e-6) << "the reset operation is what accept applies";
}

TEST_F(FBooleanToolFixture, ABrokenResultIsShownAndSaidButCannotBeAccepted)
{
    // Closed boxes that share one edge only: their union has no closed manifold form.
    UDynamicMeshSO* C = AddObject(MakeBox(FVector3d(50, 50, 50), 2), FTransform(FVector(0, 0, 0)));
    // C ends at x = 50 and y = 50, just where D begins, so they touch along one upright line. In a
    // union, four faces would meet at that edge, while a manifold edge has at most two.
    UDynamicMeshSO* D = AddObject(MakeBox(FVector3d(50, 50, 50), 2), FTransform(FVector(100, 100, 0)));
    Select({C, D});
    FZVToolMessages::Get().Clear();
    UZVMeshBooleanTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    Tool->RuntimeProperties->OperationType = EZVMeshBooleanOpType::Union;
    // With hole fixing off, the openings stay in the result for the checks on boundary lines and
    // on accept.
    Tool->CSGProperties->bTryFixHoles = false;
    // Waits for the computation to end, whether or not its result can be accepted; here it must
    // not be.
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    EXPECT_TRUE(Tool->Preview->HavePartialResult());
    EXPECT_FALSE(Tool->CanAccept());
    EXPECT_FALSE(Tool->GetNewBoundaryLines().empty()) << "the openings are drawn";
    bool bSaid = false;
    for (const FZVToolMessage& Message : FZVToolMessages::Get().GetMessages())
        bSaid = bSaid || Message.Text.find("Accept is off") != FString::npos;
    EXPECT_TRUE(bSaid);

    const int32 Transactions = NumTransactions();
    const int32 Triangles = MeshOf(C).TriangleCount();
    // The returned value is not looked at. What counts is that the step count, both objects and
    // C's mesh stay as they were.
    Tools->AcceptActiveTool();
    EXPECT_EQ(NumTransactions(), Transactions) << "nothing is written";
    EXPECT_TRUE(IsInScene(C) && IsInScene(D));
    EXPECT_EQ(MeshOf(C).TriangleCount(), Triangles);
}

TEST_F(FBooleanToolFixture, CollapseEdgesThinsTheSeamWithoutChangingTheShape)
{
    UZVMeshBooleanTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = OpenSettings(Tool);
    auto Collapse = FindWidget<ZV::Checkbox>(*Settings->Panel, "Collapse Edges");
    ASSERT_NE(Collapse, nullptr);
    // Turns the option off first to get a vertex count to compare with. Both counts come from the
    // same running tool and inputs, so the option alone accounts for the difference.
    Collapse->SetValue(false);
    ASSERT_TRUE(WaitForResult(Tool));
    int32 PlainVertices = 0;
    Tool->Preview->ProcessCurrentMesh([&](const FDynamicMesh3& Mesh) { PlainVertices = Mesh.VertexCount(); });
    Collapse->SetValue(true);
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    ASSERT_TRUE(Tool->CanAccept());
    int32 CollapsedVertices = 0;
    Tool->Preview->ProcessCurrentMesh([&](const FDynamicMesh3& Mesh) { CollapsedVertices = Mesh.VertexCount(); });
    EXPECT_LT(CollapsedVertices, PlainVertices);
    ASSERT_TRUE(Tools->AcceptActiveTool());
    EXPECT_TRUE(MeshOf(A).IsClosed());
    // The operation is still the default, A minus B, so the shape must keep its full range from
    // -60 to 0 after the collapse.
    EXPECT_NEAR(WorldBounds(A).Max.X, 0.0, 1e-6);
    EXPECT_NEAR(WorldBounds(A).Min.X, -60.0, 1e-6);
}

TEST_F(FBooleanToolFixture, TheResultKeepsBothInputsMaterials)
{
    // A has one material; B two, on alternate triangles. The union's faces from B must keep B's.
    const auto GiveSet = [](UDynamicMeshSO* Object, std::vector<const char*> Names) {
        // Builds a set with one new material per name, in order, so a triangle's material ID is an
        // index into Names. The set is returned so that the test can later compare materials by
        // pointer instead of by name.
        UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Object);
        for (const char* Name : Names)
        {
            UZVMaterial* Material = NewObject<UZVMaterial>(Set);
            Material->Name = Name;
            Set->Materials.push_back(Material);
        }
        Object->SetMaterialSet(Set);
        return Set;
    };
    const UZVMaterial* MaterialA = GiveSet(A, {"A"})->Materials[0].Get();
    UZVMaterialSet* SetB = GiveSet(B, {"B0", "B1"});
    B->EditMesh([](FDynamicMesh3& Mesh) {
        // The order matters: the attribute set must exist before material IDs can be enabled on
        // it, and the IDs before they can be written. Even triangles get B0 and odd ones B1.
        Mesh.EnableAttributes();
        Mesh.Attributes()->EnableMaterialID();
        for (int32 Tid : Mesh.TriangleIndicesItr())
            Mesh.Attributes()->GetMaterialID()->SetValue(Tid, Tid % 2);
    });
    for (const EBaseCreateFromSelectedTargetType Output : {EBaseCreateFromSelectedTargetType::FirstInputObject, EBaseCreateFromSelectedTargetType::NewObject})
    {
        SCOPED_TRACE(int(Output));
        UZVMeshBooleanTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        Tool->HandleSourcesProperties->OutputWriteTo = Output;
        Tool->RuntimeProperties->OperationType = EZVMeshBooleanOpType::Union;
        ASSERT_TRUE(WaitForResult(Tool));
        ASSERT_TRUE(Tools->AcceptActiveTool());

        UDynamicMeshSO* Result = A;
        // When the output goes to a new object, the result is the one object in the scene that is
        // neither A nor B.
        if (Output == EBaseCreateFromSelectedTargetType::NewObject)
            for (UZVSceneObject* Candidate : Scene->GetAllObjects())
                if (Candidate != A && Candidate != B)
                    Result = Cast<UDynamicMeshSO>(Candidate);
        ASSERT_NE(Result, nullptr);
        const UZVMaterialSet* Set = Result->GetMaterialSet();
        ASSERT_NE(Set, nullptr);
        const FTransform Transform = Result->GetTransform();
        bool bSawB0 = false, bSawB1 = false;
        Result->ProcessMesh([&](const FDynamicMesh3& Mesh) {
            const auto* IDs = Mesh.Attributes()->GetMaterialID();
            for (int32 Tid : Mesh.TriangleIndicesItr())
            {
                // Triangle positions are in the object's own space, so the centroid is moved to
                // the world before it is compared with the boxes' places.
                const double X = Transform.TransformPosition(Mesh.GetTriCentroid(Tid)).X;
                const int32 ID = IDs->GetValue(Tid);
                // Guards the lookup on the next line. A negative ID turns into a huge number in
                // the conversion, so it fails here as well.
                ASSERT_LT(size_t(ID), Set->Materials.size());
                const UZVMaterial* Shown = Set->Materials[size_t(ID)].Get();
                // A ends at x = 40 and B begins at x = 0, so beyond 41 a face can come only from
                // B, and below -1 only from A. Faces in between may come from either and are not
                // judged.
                if (X > 41.0)
                    EXPECT_TRUE(Shown == SetB->Materials[0].Get() || Shown == SetB->Materials[1].Get()) << "a face of B";
                if (X < -1.0)
                    EXPECT_EQ(Shown, MaterialA) << "a face of A";
                bSawB0 = bSawB0 || Shown == SetB->Materials[0].Get();
                bSawB1 = bSawB1 || Shown == SetB->Materials[1].Get();
            }
        });
        // The check on B's faces accepts either of its materials, so this one makes sure that
        // neither was lost or merged into the other.
        EXPECT_TRUE(bSawB0 && bSawB1);

        History()->Undo();
        ASSERT_NE(A->GetMaterialSet(), nullptr);
        EXPECT_EQ(A->GetMaterialSet()->Materials.size(), 1u) << "undo gives A its own materials back";
        Select({A, B});
    }
}

TEST_F(FBooleanToolFixture, SphereBooleansHoldAtEverySize)
{
    // Two 64k-triangle spheres a radius and a bit apart, in metres, units and millimetres: accept writes
    // a closed result within the volume the tessellation leaves out of the lens's closed form.
    constexpr double Pi = 3.14159265358979323846;
    for (const double R : {100.0, 1.0, 0.01})
    {
        SCOPED_TRACE("radius " + std::to_string(R));
        UE::Geometry::FSphereGenerator Generator;
        Generator.Radius = R;
        Generator.NumPhi = 128;
        Generator.NumTheta = 256;
        const FDynamicMesh3 Sphere(&Generator.Generate());
        // Lens is the volume shared by two equal spheres whose centres are D apart. With D = 0.6 R
        // it is pi * 4.6 * 1.4 * 1.4 / 12, about 2.36 times R cubed, against 4.19 for the whole
        // ball.
        const double D = 0.6 * R, Ball = 4.0 / 3.0 * Pi * R * R * R, Lens = Pi * (4 * R + D) * (2 * R - D) * (2 * R - D) / 12;
        // The volume a sphere's flat faces leave out, counted once for each sphere. It grows with
        // the cube of R just as the lens does, so the tolerance is equally strict at every size.
        const double Deficit = 2 * (Ball - std::fabs(EnclosedVolume(Sphere)));
        UDynamicMeshSO* First = AddObject(Sphere);
        UDynamicMeshSO* Second = AddObject(Sphere, FTransform(FVector(D, 0, 0)));
        // Each radius adds its own pair, and selecting it keeps the fixture's boxes and earlier
        // results out of the operation.
        Select({First, Second});
        UZVMeshBooleanTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        Tool->RuntimeProperties->OperationType = EZVMeshBooleanOpType::Intersect;
        ASSERT_TRUE(WaitForResult(Tool));
        ASSERT_TRUE(Tools->AcceptActiveTool());
        const FDynamicMesh3 Result = MeshOf(First);
        EXPECT_TRUE(Result.IsClosed());
        EXPECT_NEAR(std::fabs(EnclosedVolume(Result)), Lens, Deficit);
        EXPECT_FALSE(IsInScene(Second));
    }
}
