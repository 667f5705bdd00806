// The "AI Select" tool end to end on the headless application and the stand-in segmentation model:
// a one-shot request selects exactly the triangles under the model's mask (box and text prompts),
// add and subtract combine with the working set, each change is an undo step while the tool runs
// and expires with it, accepting commits one "Mesh Segment Selection" step and cancelling leaves
// the object as it was.

#include "MeshSegmentFixture.h"

#include "MeshScene/SceneHistoryManager.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UMeshSegmentTestViewportClient, "QelmarkAppCoreTests")
    CLASS_INTERFACE(UZVViewportCaptureProvider)
END_OBJECT_CLASS()

namespace
{
const FString LastDescription(USceneHistoryManager* History)
{
    const auto& Transactions = History->GetTransactions();
    return Transactions.empty() ? FString() : Transactions.back().Description.ToString();
}
} // namespace

TEST_F(FMeshSegmentFixture, ABoxPromptSelectsExactlyTheTrianglesUnderTheMask)
{
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::Bounds);
    ASSERT_NE(Tool, nullptr);
    Segment(Tool, &UQKMeshSegmentTool::SegmentReplace);
    EXPECT_EQ(Fake->EncodeCalls, 0) << "Bounds mode sends nothing before a box is drawn";

    // The grid spans pixels 320..480 × 220..380; the crop adds 32 pixels around it and Half
    // downsampling makes a 112 × 112 image whose pixel (0, 0) is viewport pixel (288, 188).
    DragBox(-40, 40, 40, -40);
    ASSERT_TRUE(Tool->bHasBox);
    const int32 Before = Position();
    ASSERT_TRUE(Segment(Tool, &UQKMeshSegmentTool::SegmentReplace));
    EXPECT_EQ(Tool->ImageSize, FIntPoint(112, 112));
    EXPECT_EQ(Tool->CropOrigin, FIntPoint(288, 188));
    EXPECT_EQ(Fake->LastImageWidth, 112);
    EXPECT_TRUE(Fake->bLastUseBox);
    EXPECT_FALSE(Fake->bLastMultimask);
    EXPECT_FLOAT_EQ(Fake->LastBox[0], 40.0f);
    EXPECT_FLOAT_EQ(Fake->LastBox[1], 40.0f);
    EXPECT_FLOAT_EQ(Fake->LastBox[2], 72.0f);
    EXPECT_FLOAT_EQ(Fake->LastBox[3], 72.0f);
    EXPECT_NE(std::string(Fake->LastModelPath).find(GetSam3ModelFileName(ESam3Model::SAM3_Visual)), std::string::npos);
    // The image the model saw was captured with the highlight hidden.
    EXPECT_EQ(Fake->LastFirstPixel[0], 20);

    const std::vector<int32> Expected = CellBlock(3, 6, 3, 6);
    EXPECT_EQ(Tool->GetSortedSelection(), Expected);
    EXPECT_EQ(Selected(Object), Expected) << "the object shows the working set";
    EXPECT_EQ(Tool->LastMaskCount, 1);
    EXPECT_EQ(Position(), Before + 1);
    EXPECT_EQ(LastDescription(History()), "Segment");
}

TEST_F(FMeshSegmentFixture, MarkersClickedOnTheMeshGoWithTheBox)
{
    Fake->NumTextMasks = 1;
    Fake->TextScores[0] = 0.9f;
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::Bounds);
    ASSERT_NE(Tool, nullptr);
    Hold("LeftShift");
    Click(PixelAt(10, 10));
    LetGo("LeftShift");
    Hold("LeftControl");
    Click(PixelAt(30, -30));
    LetGo("LeftControl");
    Click(PixelAt(-90, 90)); // no modifier: neither a marker nor a box
    Click(PixelAt(300, 0)); // off the mesh
    ASSERT_EQ(Tool->PositiveMarkers.size(), 1u);
    ASSERT_EQ(Tool->NegativeMarkers.size(), 1u);
    EXPECT_NEAR(Tool->PositiveMarkers[0].Position.Y, 10.0, 1.5);
    EXPECT_NEAR(Tool->PositiveMarkers[0].Position.Z, 10.0, 1.5);
    EXPECT_NEAR(std::abs(Tool->PositiveMarkers[0].Normal.X), 1.0, 1e-9);
    EXPECT_FALSE(Tool->bHasBox);

    DragBox(-40, 40, 40, -40);
    ASSERT_TRUE(Segment(Tool, &UQKMeshSegmentTool::SegmentReplace));
    EXPECT_EQ(Fake->LastPositivePoints, 1);
    EXPECT_EQ(Fake->LastNegativePoints, 1);

    Tool->Settings->MainMode = EQKMeshSegmentMode::Prompt;
    Tool->Settings->Prompt = "cup";
    Frame();
    ASSERT_TRUE(Segment(Tool, &UQKMeshSegmentTool::SegmentReplace));
    EXPECT_STREQ(Fake->LastText, "cup") << "the markers do not get in the way of a text prompt";
    EXPECT_EQ(Tool->LastMaskCount, 1);
    Tool->ClearMarkers();
    EXPECT_TRUE(Tool->PositiveMarkers.empty() && Tool->NegativeMarkers.empty());
}

TEST_F(FMeshSegmentFixture, ATextPromptKeepsTheConfidentMasksAndSelectsUnderThem)
{
    Fake->NumTextMasks = 2;
    Fake->TextScores[0] = 0.9f;
    Fake->TextScores[1] = 0.2f;
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::Prompt);
    ASSERT_NE(Tool, nullptr);
    Segment(Tool, &UQKMeshSegmentTool::SegmentReplace);
    EXPECT_EQ(Fake->EncodeCalls, 0) << "an empty prompt sends nothing";

    Tool->Settings->Prompt = "handle";
    ASSERT_TRUE(Segment(Tool, &UQKMeshSegmentTool::SegmentReplace));
    EXPECT_STREQ(Fake->LastText, "handle");
    EXPECT_EQ(Tool->LastMaskCount, 1);
    EXPECT_EQ(Tool->LastDroppedMaskCount, 1);
    // The stand-in's text mask is the image's top-left quarter: viewport x 288..400, y 188..300,
    // which covers the grid's columns 0..4 and rows 5..9.
    EXPECT_EQ(Tool->GetSortedSelection(), CellBlock(5, 9, 0, 4));

    Tool->ClearSelection();
    EXPECT_TRUE(Selected(Object).empty());
    EXPECT_EQ(Tool->LastMaskCount, -1);
}

TEST_F(FMeshSegmentFixture, AddAndSubtractCombineWithTheSetAndEveryStepUndoes)
{
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::Bounds);
    ASSERT_NE(Tool, nullptr);
    DragBox(-40, 40, 40, -40);
    Tool->SegmentAdd();
    EXPECT_FALSE(Tool->bSegmentInFlight) << "add needs a selection to add to";

    const int32 Start = Position();
    ASSERT_TRUE(Segment(Tool, &UQKMeshSegmentTool::SegmentReplace));
    const std::vector<int32> Centre = CellBlock(3, 6, 3, 6);
    DragBox(20, 40, 80, -40); // columns 6..8
    ASSERT_TRUE(Segment(Tool, &UQKMeshSegmentTool::SegmentAdd));
    const std::vector<int32> Union = CellBlock(3, 6, 3, 8);
    EXPECT_EQ(Tool->GetSortedSelection(), Union);
    DragBox(-40, 40, 0, -40); // columns 3..4
    ASSERT_TRUE(Segment(Tool, &UQKMeshSegmentTool::SegmentSubtract));
    EXPECT_EQ(Tool->GetSortedSelection(), CellBlock(3, 6, 5, 8));
    EXPECT_EQ(LastDescription(History()), "Segment (Subtract)");
    EXPECT_EQ(Position(), Start + 3);

    History()->Undo();
    EXPECT_EQ(Tool->GetSortedSelection(), Union);
    EXPECT_EQ(Selected(Object), Union);
    History()->Undo();
    EXPECT_EQ(Tool->GetSortedSelection(), Centre);
    History()->Redo();
    EXPECT_EQ(Tool->GetSortedSelection(), Union);

    // Repeating a request that finds the same triangles changes nothing and records nothing.
    const int32 Now = Position();
    DragBox(20, 40, 80, -40);
    ASSERT_TRUE(Segment(Tool, &UQKMeshSegmentTool::SegmentAdd));
    EXPECT_EQ(Position(), Now);
}

TEST_F(FMeshSegmentFixture, AcceptCommitsTheSetOnceAndTheToolsStepsExpireWithIt)
{
    Object->ModifyTriangleSelectionFromList({0, 1}, false);
    const std::vector<int32> Initial = Selected(Object);
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::Bounds);
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->GetSortedSelection(), Initial) << "the tool starts from the object's selection";
    DragBox(-40, 40, 40, -40);
    ASSERT_TRUE(Segment(Tool, &UQKMeshSegmentTool::SegmentReplace));
    const std::vector<int32> Result = CellBlock(3, 6, 3, 6);
    const int32 WhileRunning = Position();

    const auto HasStep = [&](const char* Description) {
        const auto& Transactions = History()->GetTransactions();
        return std::any_of(Transactions.begin(), Transactions.end(),
                           [&](const auto& Transaction) { return Transaction.Description.ToString() == Description; });
    };
    ASSERT_TRUE(HasStep("Segment"));

    ASSERT_TRUE(Tools->AcceptActiveTool());
    Frame();
    EXPECT_EQ(Selected(Object), Result);
    EXPECT_EQ(LastDescription(History()), "Mesh Segment Selection");
    // The tool's own step has expired with the tool, so the history lets it go: the commit takes its place.
    EXPECT_FALSE(HasStep("Segment"));
    EXPECT_EQ(Position(), WhileRunning);

    History()->Undo();
    EXPECT_EQ(Selected(Object), Initial);
    History()->Redo();
    EXPECT_EQ(Selected(Object), Result);
}

TEST_F(FMeshSegmentFixture, AcceptWithoutChangesAndCancelAfterChangesRecordNothing)
{
    struct FCase
    {
        const char* Name;
        bool bChange;
        bool bAccept;
    };
    for (const FCase& Case : {FCase{"accept unchanged", false, true}, FCase{"cancel changed", true, false}})
    {
        SCOPED_TRACE(Case.Name);
        Object->ModifyTriangleSelectionFromList({4, 5, 6}, false);
        const std::vector<int32> Initial = Selected(Object);
        UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::Bounds);
        ASSERT_NE(Tool, nullptr);
        // The tool's own steps go with it, and the end adds none: the history is back where it was.
        const int32 Before = Position();
        if (Case.bChange)
        {
            DragBox(-40, 40, 40, -40);
            ASSERT_TRUE(Segment(Tool, &UQKMeshSegmentTool::SegmentReplace));
        }
        else
        {
            // The same triangles in another order count as unchanged.
            Tool->SetSelection({6, 4, 5});
        }
        if (Case.bAccept)
            ASSERT_TRUE(Tools->AcceptActiveTool());
        else
            Tools->CancelOrCompleteActiveTool(false);
        Frame();
        ASSERT_FALSE(Tools->HaveActiveTool());
        EXPECT_EQ(Selected(Object), Initial);
        EXPECT_EQ(Position(), Before);
    }
}

TEST_F(FMeshSegmentFixture, AnAnswerAfterTheToolEndedChangesNothing)
{
    Fake->EncodeDelayMs = 100;
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::Bounds);
    ASSERT_NE(Tool, nullptr);
    DragBox(-40, 40, 40, -40);
    Tool->SegmentReplace();
    ASSERT_TRUE(PumpUntil([&] { return Fake->EncodeCalls > 0; })) << "the request reached the model";
    Tools->CancelOrCompleteActiveTool(false);
    ASSERT_FALSE(Tools->HaveActiveTool());
    const int32 Before = Position();
    PumpUntil([&] { return !Service->IsBusy(); });
    for (int32 I = 0; I < 5; ++I)
        Frame();
    EXPECT_TRUE(Selected(Object).empty());
    EXPECT_EQ(Position(), Before);
}

TEST_F(FMeshSegmentFixture, TheSelectionRecordActsOnlyOnARunningToolWithItsObject)
{
    auto* Tool = NewObject<UQKMeshSegmentTool>(GetTransientPackage());
    auto* Target = NewObject<UDynamicMeshSO>(GetTransientPackage());
    Tool->TargetSO = Target;
    FQKMeshSegment_SelectionChange Change;
    Change.Before = {1};
    Change.After = {2, 3};
    EXPECT_FALSE(Change.HasExpired(Tool));
    Change.Apply(Tool);
    EXPECT_EQ(Tool->GetSortedSelection(), (std::vector<int32>{2, 3}));
    Change.Revert(Tool);
    EXPECT_EQ(Tool->GetSortedSelection(), (std::vector<int32>{1}));

    EXPECT_TRUE(Change.HasExpired(nullptr));
    EXPECT_TRUE(Change.HasExpired(Target)) << "a target that is not a segmentation tool";
    Target->MarkAsGarbage();
    EXPECT_TRUE(Change.HasExpired(Tool)) << "the tool's object is gone";
    Change.Apply(Tool);
    EXPECT_EQ(Tool->GetSortedSelection(), (std::vector<int32>{1})) << "an expired record does nothing";
    Tool->MarkAsGarbage();
}

TEST_F(FMeshSegmentFixture, FillSmallHolesAndFilterCleanTheSetAsOneStepEach)
{
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::Bounds);
    ASSERT_NE(Tool, nullptr);
    // A 6 × 6 block of cells with its cell (4, 4) missing, and a lone cell in a corner.
    const std::vector<int32> Block = CellBlock(2, 7, 2, 7);
    std::vector<int32> Start;
    for (int32 Triangle : Block)
        if (Triangle / 2 != 44)
            Start.push_back(Triangle);
    for (int32 Triangle : CellTriangles(0, 9))
        Start.push_back(Triangle);
    Tool->SetSelection(Start);
    const int32 Before = Position();

    Tool->FillSmallHoles();
    std::vector<int32> Filled = Block;
    for (int32 Triangle : CellTriangles(0, 9))
        Filled.push_back(Triangle);
    EXPECT_EQ(Tool->GetSortedSelection(), Sorted(Filled)) << "the hole is small and next to the set; the rest of the grid is not";
    EXPECT_EQ(LastDescription(History()), "Fill Small Holes");

    // The lone cell goes, and the border smoothing drops the block's corner triangles that stick out
    // with two border edges; the inside stays.
    Tool->FilterSelection();
    const std::vector<int32> Filtered = Tool->GetSortedSelection();
    const std::vector<int32> Inside = CellBlock(3, 6, 3, 6);
    EXPECT_TRUE(std::includes(Block.begin(), Block.end(), Filtered.begin(), Filtered.end()));
    EXPECT_TRUE(std::includes(Filtered.begin(), Filtered.end(), Inside.begin(), Inside.end()));
    EXPECT_EQ(std::count(Filtered.begin(), Filtered.end(), CellTriangles(2, 7)[0]), 0) << "a corner with two border edges";
    EXPECT_EQ(Selected(Object), Filtered);
    EXPECT_EQ(LastDescription(History()), "Filter Selection");
    EXPECT_EQ(Position(), Before + 2);

    History()->Undo();
    History()->Undo();
    EXPECT_EQ(Tool->GetSortedSelection(), Sorted(Start));

    // The stream modes record none of their edits.
    Tool->Settings->MainMode = EQKMeshSegmentMode::StreamManual;
    Frame();
    const int32 InStream = Position();
    Tool->FillSmallHoles();
    Tool->FilterSelection();
    Tool->ClearSelection();
    EXPECT_TRUE(Selected(Object).empty());
    EXPECT_EQ(Position(), InStream);
}
