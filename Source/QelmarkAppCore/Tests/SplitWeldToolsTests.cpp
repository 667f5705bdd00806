// "Split" and "Weld" end to end on the headless application: pieces become "_part" objects that
// keep their materials and pivots as asked, split then combine gives back the same surface, every
// target's preview arrives however many targets there are, a seam closes once the tolerance covers
// its gap, and accepts that change nothing record nothing.

#include "MeshUtilityToolFixture.h"

#include "PreviewMesh.h"

#include <set>

namespace
{
// Most tests start "Split" or "Weld" by name on a selection, run a frame so that the tool's
// previews and per-target flags are current, then accept or cancel and compare the scene with its
// earlier state. The helpers build the input, such as three shells with three materials or a box
// cut in two, and count open edges to tell whether a seam has closed. Counts of history
// transactions taken around an accept or cancel show whether it recorded one step or none.
class SplitWeldTools : public FMeshUtilityToolFixture
{
protected:
    UDynamicMeshSO* AddThreeShells()
    {
        // A rotation, an offset and a stretch of 2 along Z: a part that lost or misapplied one of
        // them would no longer match the source's surface.
        UDynamicMeshSO* Object = AddNamed("Shells", WithMaterialIDs(MakeShells(3), 3), MakeMaterials({"Red", "Green", "Blue"}),
                                          FTransform(FQuat(FVector(0, 0, 1), 0.3), FVector(10, 0, 30), FVector(1, 1, 2)));
        Select({Object});
        return Object;
    }

    /** Two halves of a box along the plane x = 0, the right half moved by Gap: a seam of open edges. */
    static FDynamicMesh3 SplitBox(double Gap)
    {
        const FDynamicMesh3 Box = MakeBox(FVector3d(10, 10, 10), 3);
        FDynamicMesh3 Halves;
        // Each half is appended with its own vertices, so the edges along the cut are joined to
        // nothing and stay open even for a Gap of 0.
        for (int32 Side = 0; Side < 2; ++Side)
        {
            std::vector<int32> Triangles;
            // A centroid at exactly X = 0 counts as left, so each triangle lands in one half only.
            for (int32 TriangleID : Box.TriangleIndicesItr())
                if ((Box.GetTriCentroid(TriangleID).X > 0) == (Side == 1))
                    Triangles.push_back(TriangleID);
            // Declared inside the loop because the maps translate box IDs to IDs in the current
            // Half; entries from the left half would be wrong for the right one.
            UE::Geometry::FMeshIndexMappings Maps;
            Maps.Initialize(&Box);
            UE::Geometry::FDynamicMeshEditResult Result;
            FDynamicMesh3 Half;
            UE::Geometry::FDynamicMeshEditor(&Half).AppendTriangles(&Box, Triangles, Maps, Result);
            UE::Geometry::FMeshIndexMappings Into;
            UE::Geometry::FDynamicMeshEditor(&Halves).AppendMesh(&Half, Into, [&](int32, const FVector3d& P) {
                return P + FVector3d(Side == 1 ? Gap : 0.0, 0, 0);
            });
        }
        return Halves;
    }
    // A closed mesh gives 0. An unjoined seam is counted from both sides, so n edges along it add
    // 2n.
    static int32 OpenEdges(const FDynamicMesh3& Mesh)
    {
        int32 Count = 0;
        for (int32 EdgeID : Mesh.EdgeIndicesItr())
            Count += Mesh.IsBoundaryEdge(EdgeID) ? 1 : 0;
        return Count;
    }
};

TEST_F(SplitWeldTools, ShellsBecomePartsThatKeepTheirMaterialsAndUndoInOneStep)
{
    UDynamicMeshSO* Source = AddThreeShells();
    // Recorded before the tool runs, since accepting takes the source out of the scene.
    const FSurface Before = SurfaceOf({Source});
    UQKSplitMeshesTool* Tool = Cast<UQKSplitMeshesTool>(Tools->BeginToolByName("Split"));
    ASSERT_NE(Tool, nullptr);
    Frame();
    EXPECT_FALSE(Source->IsVisible());
    // One entry per target; 1 means that the target separates into parts.
    ASSERT_EQ(Tool->TargetHasParts, std::vector<uint8_t>{1});
    // Counted after the tool has started, so the difference below belongs to the accept alone.
    const int32 Transactions = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());

    const std::vector<UDynamicMeshSO*> Parts = SelectedMeshObjects();
    ASSERT_EQ(Parts.size(), 3u);
    EXPECT_FALSE(IsInScene(Source));
    for (UDynamicMeshSO* Part : Parts)
    {
        EXPECT_EQ(NameOf(Part), "Shells_part");
        EXPECT_TRUE(Part->GetTransform().Equals(FTransform(FQuat(FVector(0, 0, 1), 0.3), FVector(10, 0, 30), FVector(1, 1, 2))));
        ASSERT_NE(Part->GetMaterialSet(), nullptr);
        EXPECT_EQ(Part->GetMaterialSet()->Materials.size(), 3u) << "a box's triangles use all three materials";
    }
    EXPECT_EQ(SurfaceOf(Parts), Before) << "each triangle stays where it was with the material it had";
    EXPECT_EQ(NumTransactions(), Transactions + 1);

    History()->Undo();
    EXPECT_TRUE(IsInScene(Source));
    // The list must hold the source and nothing else, so parts left behind by the undo would fail
    // here.
    EXPECT_EQ(MeshObjects(), std::vector<UDynamicMeshSO*>{Source});
}

TEST_F(SplitWeldTools, SplitThenCombineGivesTheSameTrianglesAndMaterials)
{
    UDynamicMeshSO* Source = AddThreeShells();
    const FSurface Before = SurfaceOf({Source});
    ASSERT_NE(Tools->BeginToolByName("Split"), nullptr);
    Frame();
    ASSERT_TRUE(Tools->AcceptActiveTool());
    ASSERT_EQ(SelectedMeshObjects().size(), 3u);
    // Accepting "Split" leaves the three parts selected, and "Combine" takes them from there.
    ASSERT_NE(Tools->BeginToolByName("Combine"), nullptr);
    ASSERT_TRUE(Tools->AcceptActiveTool());
    const std::vector<UDynamicMeshSO*> Result = MeshObjects();
    ASSERT_EQ(Result.size(), 1u);
    EXPECT_EQ(SurfaceOf(Result), Before);
    int32 Triangles = 0;
    Result[0]->ProcessMesh([&](const FDynamicMesh3& Mesh) { Triangles = Mesh.TriangleCount(); });
    // The source has left the scene, but its mesh can still be read for the expected count.
    Source->ProcessMesh([&](const FDynamicMesh3& Mesh) { EXPECT_EQ(Triangles, Mesh.TriangleCount()); });
}

TEST_F(SplitWeldTools, PivotsGoWhereAskedAndThePartsStayInPlace)
{
    struct FCase
    {
        EQKSplitMeshesNewPivots Pivot;
        bool bDelete;
        // With the pivot at the base, the centre lies half the part's height above it. The 10 is
        // in local units, so the object's Z scale of 2 does not enter.
        FVector3d ExpectedLocalCentre; // of the first part's bounds
    };
    for (const FCase& Case : {FCase{EQKSplitMeshesNewPivots::Center, true, FVector3d(0, 0, 0)},
                              FCase{EQKSplitMeshesNewPivots::Base, false, FVector3d(0, 0, 10)}})
    {
        SCOPED_TRACE(int(Case.Pivot));
        // Removes the parts made by the previous case.
        Scene->DeleteAllSceneObjects(false);
        UDynamicMeshSO* Source = AddThreeShells();
        const FSurface Before = SurfaceOf({Source});
        UQKSplitMeshesTool* Tool = Cast<UQKSplitMeshesTool>(Tools->BeginToolByName("Split"));
        ASSERT_NE(Tool, nullptr);
        // Each case sets both settings, so neither relies on defaults or on what the other case
        // left.
        Tool->Settings->PivotMode = Case.Pivot;
        Tool->Settings->bDeleteExisting = Case.bDelete;
        Frame();
        ASSERT_TRUE(Tools->AcceptActiveTool());
        const std::vector<UDynamicMeshSO*> Parts = SelectedMeshObjects();
        ASSERT_EQ(Parts.size(), 3u);
        // A new pivot changes a part's transform and its local vertices together; the two changes
        // must cancel for the surface to stay equal.
        EXPECT_EQ(SurfaceOf(Parts), Before);
        // Every part is held to the same centre, because each has a pivot of its own and so the
        // same place in its local space.
        for (UDynamicMeshSO* Part : Parts)
            Part->ProcessMesh([&](const FDynamicMesh3& Mesh) { EXPECT_TRUE(Mesh.GetBounds().Center().Equals(Case.ExpectedLocalCentre, 1e-9)); });
        EXPECT_EQ(IsInScene(Source), !Case.bDelete);
        // The tool hides its target while it runs, so a source that is kept has to be shown again.
        if (!Case.bDelete)
            EXPECT_TRUE(Source->IsVisible());
    }
}

TEST_F(SplitWeldTools, GroupsSplitOneShellOnlyWhenAskedAndCancelChangesNothing)
{
    FDynamicMesh3 TwoGroups = MakeBox(FVector3d(10, 10, 10), 3);
    // Groups 1 and 2 split the box by height, but the triangles still form one connected shell.
    for (int32 TriangleID : TwoGroups.TriangleIndicesItr())
        TwoGroups.SetTriangleGroup(TriangleID, TwoGroups.GetTriCentroid(TriangleID).Z > 0 ? 1 : 2);
    UDynamicMeshSO* Source = AddNamed("Grouped", TwoGroups, nullptr);
    Select({Source});
    UQKSplitMeshesTool* Tool = Cast<UQKSplitMeshesTool>(Tools->BeginToolByName("Split"));
    ASSERT_NE(Tool, nullptr);
    Frame();
    // Differing groups alone do not make parts in the mode the tool opens with.
    EXPECT_EQ(Tool->TargetHasParts, std::vector<uint8_t>{0});
    Tool->Settings->SplitMode = EQKSplitMeshesMode::ByGroup;
    // The flags follow a changed setting only once a frame has run.
    Frame();
    EXPECT_EQ(Tool->TargetHasParts, std::vector<uint8_t>{1});
    const int32 Transactions = NumTransactions();
    Tools->CancelOrCompleteActiveTool(true);
    EXPECT_EQ(MeshObjects(), std::vector<UDynamicMeshSO*>{Source});
    EXPECT_TRUE(Source->IsVisible());
    EXPECT_EQ(NumTransactions(), Transactions);
}

TEST_F(SplitWeldTools, EveryTargetsPreviewArrivesWithManyTargets)
{
    std::vector<UDynamicMeshSO*> Objects;
    for (int32 Index = 0; Index < 70; ++Index)
        Objects.push_back(AddObject(MakeShells(2), FTransform(FVector(0, 0, 30.0 * Index))));
    Scene->SetSelectedObjects(std::vector<UZVSceneObject*>(Objects.begin(), Objects.end()), false, true);
    UQKSplitMeshesTool* Tool = Cast<UQKSplitMeshesTool>(Tools->BeginToolByName("Split"));
    ASSERT_NE(Tool, nullptr);
    // Just one frame is run, so all 70 previews have to be in place by the end of it.
    Frame();
    ASSERT_EQ(Tool->TargetPreviews.size(), 70u);
    for (size_t Index = 0; Index < 70; ++Index)
    {
        // The preview marks parts by triangle group, so the number of distinct groups is the
        // number of parts shown.
        std::set<int32> Groups;
        Tool->TargetPreviews[Index]->ProcessMesh([&](const FDynamicMesh3& Mesh) {
            for (int32 TriangleID : Mesh.TriangleIndicesItr())
                Groups.insert(Mesh.GetTriangleGroup(TriangleID));
        });
        EXPECT_EQ(Groups.size(), 2u) << "preview " << Index << " shows its two parts";
    }
    ASSERT_TRUE(Tools->AcceptActiveTool());
    // 70 targets with two shells each give 140 parts.
    EXPECT_EQ(SelectedMeshObjects().size(), 140u);
}

TEST_F(SplitWeldTools, ASeamClosesOnceTheToleranceCoversItsGap)
{
    UDynamicMeshSO* Object = AddNamed("Seamed", SplitBox(5e-4), nullptr);
    // Without open edges at the start, the zero expected after welding would prove nothing.
    ASSERT_GT(OpenEdges(MeshOf(Object)), 0);
    Select({Object});
    Object->EnableElementSelection();
    // Gives the object an element selection, so that the accept can be seen to clear it and the
    // undo to bring it back.
    Object->ModifyTriangleSelectionFromList({0, 1}, false);
    UQKWeldEdgesTool* Tool = Cast<UQKWeldEdgesTool>(Tools->BeginToolByName("Weld"));
    ASSERT_NE(Tool, nullptr);
    Frame();
    EXPECT_EQ(Tool->TargetChanged, std::vector<uint8_t>{0}) << "5e-4 is beyond the base tolerance";
    // Scale 11 stands for a tolerance of 1.024e-3, about twice the gap of 5e-4.
    Tool->Settings->ToleranceScale = 11;
    Frame();
    ASSERT_EQ(Tool->TargetChanged, std::vector<uint8_t>{1});
    Tool->TargetPreviews[0]->ProcessMesh([&](const FDynamicMesh3& Mesh) { EXPECT_EQ(OpenEdges(Mesh), 0); });
    const int32 Transactions = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());

    EXPECT_EQ(OpenEdges(MeshOf(Object)), 0);
    EXPECT_TRUE(MeshOf(Object).IsClosed());
    EXPECT_FALSE(Object->HasElementSelection());
    EXPECT_TRUE(Object->IsVisible());
    // The welded mesh and the cleared selection share one step, so the single undo below restores
    // both.
    EXPECT_EQ(NumTransactions(), Transactions + 1);
    History()->Undo();
    EXPECT_GT(OpenEdges(MeshOf(Object)), 0);
    EXPECT_TRUE(Object->HasElementSelection());
}

TEST_F(SplitWeldTools, WeldTolerancesAndAnAcceptWithNothingToWeld)
{
    // The tolerance starts at 1e-6 and doubles with each step above 1: scale 11 gives 1e-6 * 2^10
    // = 1.024e-3. Scale 0 gives the same value as 1.
    for (const auto& [Scale, Expected] : std::vector<std::pair<int32, double>>{{0, 1e-6}, {1, 1e-6}, {2, 2e-6}, {3, 4e-6}, {11, 1.024e-3}, {25, 16.777216}})
        EXPECT_NEAR(UQKWeldEdgesTool::VertexTolerance(Scale), Expected, Expected * 1e-6) << Scale;

    // A whole box has no open edges, so there is nothing to join.
    UDynamicMeshSO* Closed = AddObject(MakeBox(FVector3d(10, 10, 10)));
    Select({Closed});
    ASSERT_NE(Tools->BeginToolByName("Weld"), nullptr);
    Frame();
    const int32 Transactions = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());
    EXPECT_EQ(NumTransactions(), Transactions) << "no empty undo step";
}

TEST_F(SplitWeldTools, TJunctionsAreResolvedOnlyWhenAsked)
{
    // A coarse half and a finer half of a box: their seam vertices do not match.
    const FDynamicMesh3 Coarse = MakeBox(FVector3d(10, 10, 10), 3);
    const FDynamicMesh3 Fine = MakeBox(FVector3d(10, 10, 10), 5);
    FDynamicMesh3 Mixed;
    for (const FDynamicMesh3* Source : {&Coarse, &Fine})
    {
        std::vector<int32> Triangles;
        // The coarse box supplies the triangles with a centroid at X <= 0, the fine box those
        // above 0.
        for (int32 TriangleID : Source->TriangleIndicesItr())
            if ((Source->GetTriCentroid(TriangleID).X > 0) == (Source == &Fine))
                Triangles.push_back(TriangleID);
        // New maps for each source, as the same vertex ID names different points in the two boxes.
        UE::Geometry::FMeshIndexMappings Maps;
        Maps.Initialize(Source);
        UE::Geometry::FDynamicMeshEditResult Result;
        UE::Geometry::FDynamicMeshEditor(&Mixed).AppendTriangles(Source, Triangles, Maps, Result);
    }
    UDynamicMeshSO* Object = AddObject(Mixed);
    Select({Object});
    UQKWeldEdgesTool* Tool = Cast<UQKWeldEdgesTool>(Tools->BeginToolByName("Weld"));
    ASSERT_NE(Tool, nullptr);
    Frame();
    int32 OpenWith = 0, OpenWithout = 0;
    // Read with the settings the tool opens with, so the zero expected below also requires that
    // resolving is on by default.
    Tool->TargetPreviews[0]->ProcessMesh([&](const FDynamicMesh3& Mesh) { OpenWith = OpenEdges(Mesh); });
    Tool->Settings->bResolveTJunctions = false;
    // The preview is rebuilt from the source during this frame, so the second count shows welding
    // without the extra step.
    Frame();
    Tool->TargetPreviews[0]->ProcessMesh([&](const FDynamicMesh3& Mesh) { OpenWithout = OpenEdges(Mesh); });
    EXPECT_EQ(OpenWith, 0);
    EXPECT_GT(OpenWithout, 0);
}
} // namespace
