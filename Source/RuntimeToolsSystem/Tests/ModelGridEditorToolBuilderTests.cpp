// The scene's ModelGrid editor builder: which grid it hands the editor (the selected grid, else the
// first grid of the world), and that without a grid it builds an editor of a new grid.

#include "ToolsFrameworkFixture.h"

#include "GridActor/ZVModelGridActor.h"
#include "MeshScene/ModelGridSO.h"
#include "Tools/ModelGridEditor/ModelGridEditorTool.h"
#include "Tools/ModelGridEditor/ZVModelGridEditorToolBuilder.h"
#include "ZorvaneGrid/ModelGrid.h"

namespace
{
// Checks the editor builder on its own, without starting a tool through the manager. Builder
// states are put together by hand from a list of selected actors, so the selection can vary
// without touching the scene's. Grids are added only after the case of an empty world has been
// checked, because the builder falls back on the world's first grid.
class FModelGridEditorBuilderFixture : public FToolsFrameworkFixture
{
protected:
    UModelGridSO* AddGrid()
    {
        // The callback fills the new object with an empty grid of 50-unit cells; the local grid is
        // moved in, as it is not needed afterwards.
        return Scene->CreateModelGridSO([](UModelGridSO* Object) {
            ZV::ModelGrid Grid;
            Grid.Initialize(ZV::Vector3d(50, 50, 50));
            Object->SetGrid(std::move(Grid));
        });
    }
    FToolBuilderState State(std::vector<AActor*> Selected) const
    {
        FToolBuilderState Result;
        Result.World = App->GetWorld();
        Result.ToolManager = Tools->GetToolManager();
        Result.SelectedActors = std::move(Selected);
        return Result;
    }
};
} // namespace

TEST_F(FModelGridEditorBuilderFixture, TheSelectedGridElseTheFirstGridOfTheWorld)
{
    UZVModelGridEditorToolBuilder* Builder = NewObject<UZVModelGridEditorToolBuilder>(GetTransientPackage());
    // Having no grid must not prevent building.
    ASSERT_TRUE(Builder->CanBuildTool(State({})));
    auto* NewGridTool = Cast<UModelGridEditorTool>(Builder->BuildTool(State({})));
    ASSERT_NE(NewGridTool, nullptr);
    EXPECT_FALSE(NewGridTool->ExistingActor.IsValid()) << "no grid: the editor makes a new one";
    // This tool was built directly and never became active, so the test itself gives it up for
    // garbage collection.
    NewGridTool->MarkAsGarbage();

    UModelGridSO* First = AddGrid();
    UModelGridSO* Second = AddGrid();
    ASSERT_TRUE(First && Second);
    struct FCase
    {
        std::vector<AActor*> Selected;
        AZVModelGridActor* Expected;
    };
    // Only a single selected grid counts as a choice. With none or two selected, the answer is the
    // grid that was added first.
    const FCase Cases[] = {
        {{}, First->GetGridActor()},
        {{Second->GetGridActor()}, Second->GetGridActor()},
        {{First->GetGridActor(), Second->GetGridActor()}, First->GetGridActor()},  // more than one: the world's first
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_TRUE(Builder->CanBuildTool(State(Case.Selected)));
        EXPECT_EQ(UZVModelGridEditorToolBuilder::FindTargetGridActor(State(Case.Selected)), Case.Expected);
    }
    UInteractiveTool* Tool = Builder->BuildTool(State({Second->GetGridActor()}));
    ASSERT_NE(Tool, nullptr);
    // Class names carry no U prefix, so this expects the runtime subclass and not the base
    // UModelGridEditorTool.
    EXPECT_EQ(Tool->GetClass()->GetName(), "RuntimeModelGridEditorTool");
    Tool->MarkAsGarbage();
}
