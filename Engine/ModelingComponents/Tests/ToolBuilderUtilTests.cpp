// The shared builder pieces: which selections a builder accepts, and how a new tool receives its
// target(s) and world, including the cases where it must be left alone.

#include "BaseTools/ToolBuilderUtil.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/World.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

// Adds nothing to its base; it gives the fixture a component class to create and select.
class UBuilderUtilTestComponent : public UPrimitiveComponent
{
    OBJECT_BODY(UBuilderUtilTestComponent, UPrimitiveComponent)
};

// The only factory the fixture registers, so its answer decides which selections the builders
// under test can accept.
class UBuilderUtilTestTargetFactory : public UToolTargetFactory
{
    OBJECT_BODY(UBuilderUtilTestTargetFactory, UToolTargetFactory)

    bool CanBuildTarget(UObject* SourceObject, const FToolTargetTypeRequirements& Requirements) const override
    {
        // Checks the requirements against the target class, not an instance, so asking creates
        // nothing. A requirement the class does not meet is refused even for a valid component.
        return Cast<UPrimitiveComponent>(SourceObject) &&
               Requirements.AreSatisfiedBy(UPrimitiveComponentToolTarget::StaticClass());
    }
    UToolTarget* BuildTarget(UObject* SourceObject, const FToolTargetTypeRequirements&) override
    {
        // Relies on CanBuildTarget having accepted the source, since the cast result is passed on
        // unchecked.
        UPrimitiveComponentToolTarget* Target = NewObject<UPrimitiveComponentToolTarget>();
        Target->InitializeComponent(Cast<UPrimitiveComponent>(SourceObject));
        return Target;
    }
};

BEGIN_OBJECT_CLASS(UBuilderUtilTestComponent, "ModelingComponentsTests")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UBuilderUtilTestTargetFactory, "ModelingComponentsTests")
END_OBJECT_CLASS()

namespace
{
using namespace UE::ToolBuilderUtil;

/** Records what a builder hands it, as the single- and multi-target tools would. */
struct FRecordingTool
{
    // Stays null until SetTarget is called, which is how a test sees that no target was handed
    // over.
    UToolTarget* Target = nullptr;
    std::vector<TObjectPtr<UToolTarget>> Targets;
    UWorld* World = nullptr;
    // Counts calls to SetWorld, because a null World alone could not tell an untouched tool from
    // one that was handed null.
    int32 WorldSets = 0;

    void SetTarget(UToolTarget* In) { Target = In; }
    void SetTargets(std::vector<TObjectPtr<UToolTarget>> In) { Targets = std::move(In); }
    void SetWorld(UWorld* In)
    {
        World = In;
        ++WorldSets;
    }
    UWorld* GetWorld() const { return World; }
};

class ToolBuilderUtilTest : public ::testing::Test
{
protected:
    // Two worlds are made so that a test can tell a replaced world from a kept one; State refers
    // to SceneWorld only. Nothing is selected until a test calls Select.
    void SetUp() override
    {
        Manager = NewObject<UToolTargetManager>();
        Manager->Initialize();
        Manager->AddTargetFactory(NewObject<UBuilderUtilTestTargetFactory>());
        SceneWorld = UWorld::CreateWorld(FName("BuilderUtilSceneWorld"));
        OtherWorld = UWorld::CreateWorld(FName("BuilderUtilOtherWorld"));
        for (TObjectPtr<UPrimitiveComponent>& Component : Components)
            Component = NewObject<UBuilderUtilTestComponent>();
        State.TargetManager = Manager.Get();
        State.World = SceneWorld.Get();
    }
    void TearDown() override
    {
        for (TObjectPtr<UPrimitiveComponent>& Component : Components)
            Component->MarkAsGarbage();
        SceneWorld->MarkAsGarbage();
        OtherWorld->MarkAsGarbage();
    }
    // Replaces the selection with the first Count components, in array order. Count must not
    // exceed 3, the size of Components.
    void Select(size_t Count)
    {
        State.SelectedComponents.clear();
        for (size_t Index = 0; Index < Count; ++Index)
            State.SelectedComponents.push_back(Components[Index].Get());
    }
    // Gives null for a target that is not backed by a component, so a wrong target fails the
    // comparison instead of being dereferenced.
    static UPrimitiveComponent* OwnerOf(UToolTarget* Target)
    {
        auto* Backed = Cast<IPrimitiveComponentBackedTarget>(Target);
        return Backed ? Backed->GetOwnerComponent() : nullptr;
    }

    // Asks only for a component-backed target, which the fixture's factory can supply.
    const FToolTargetTypeRequirements Backed{UPrimitiveComponentBackedTarget::StaticClass()};
    TObjectPtr<UToolTargetManager> Manager;
    TObjectPtr<UWorld> SceneWorld;
    TObjectPtr<UWorld> OtherWorld;
    TObjectPtr<UPrimitiveComponent> Components[3];
    FToolBuilderState State;
};

TEST_F(ToolBuilderUtilTest, SelectionSizeDecidesWhetherBuildersAccept)
{
    struct FCase
    {
        size_t Selected;
        bool bSingle;
        bool bAtLeastOne;
        bool bAtLeastTwo;
    };
    // A single target needs exactly one selected component, while the multiple form sets only a
    // lower bound: two selected fail the first check but pass both minimums.
    const FCase Cases[] = {{0, false, false, false}, {1, true, true, false}, {2, false, true, true}, {3, false, true, true}};
    for (const FCase& Case : Cases)
    {
        Select(Case.Selected);
        SCOPED_TRACE(testing::Message() << Case.Selected << " selected");
        EXPECT_EQ(CanBuildSingleTarget(State, Backed), Case.bSingle);
        EXPECT_EQ(CanBuildMultipleTargets(State, Backed, 1), Case.bAtLeastOne);
        EXPECT_EQ(CanBuildMultipleTargets(State, Backed, 2), Case.bAtLeastTwo);
    }

    // One acceptable component stays selected, so the refusals below can only come from the
    // missing manager.
    Select(1);
    State.TargetManager = nullptr;
    EXPECT_FALSE(CanBuildSingleTarget(State, Backed));
    EXPECT_FALSE(CanBuildMultipleTargets(State, Backed, 0)) << "no target manager accepts nothing, even with no minimum";
}

TEST_F(ToolBuilderUtilTest, MeshEditingTargetsMustBeReadAndCommittedAsMeshes)
{
    // The same selection passes with Backed in the test above, so only the stricter requirements
    // can cause this refusal.
    Select(1);
    EXPECT_FALSE(CanBuildSingleTarget(State, MeshEditingRequirements()))
        << "a component target without mesh access is no mesh-editing target";
}

TEST_F(ToolBuilderUtilTest, ToolsReceiveSelectedTargetsAndTheWorld)
{
    // With two selected, the single-target form must take the first and ignore the second. Both
    // forms return the tool they were given.
    Select(2);
    FRecordingTool Single;
    EXPECT_EQ(WithFirstSelectedTarget(&Single, State, Backed), &Single);
    EXPECT_EQ(OwnerOf(Single.Target), Components[0].Get());
    EXPECT_EQ(Single.World, SceneWorld.Get());

    FRecordingTool Multi;
    EXPECT_EQ(WithAllSelectedTargets(&Multi, State, Backed), &Multi);
    ASSERT_EQ(Multi.Targets.size(), 2u);
    EXPECT_EQ(OwnerOf(Multi.Targets[0].Get()), Components[0].Get()) << "targets keep the selection order";
    EXPECT_EQ(OwnerOf(Multi.Targets[1].Get()), Components[1].Get());
    EXPECT_EQ(Multi.World, SceneWorld.Get());
}

TEST_F(ToolBuilderUtilTest, WorldHandOverRespectsAWorldTheToolAlreadyHas)
{
    Select(1);
    FRecordingTool Replaced;
    // Assigned directly, not through SetWorld, to stand for a world the tool had beforehand. The
    // default hand-over replaces it.
    Replaced.World = OtherWorld.Get();
    WithFirstSelectedTarget(&Replaced, State, Backed);
    EXPECT_EQ(Replaced.World, SceneWorld.Get());

    FRecordingTool Kept;
    Kept.World = OtherWorld.Get();
    // This mode holds back only the world; the selected target is still delivered.
    WithAllSelectedTargets(&Kept, State, Backed, EWorldHandOver::OnlyWhenUnset);
    EXPECT_EQ(Kept.World, OtherWorld.Get());
    EXPECT_EQ(Kept.Targets.size(), 1u);

    // A tool whose world is null counts as unset, so the same mode does hand over the scene's
    // world.
    FRecordingTool Unset;
    WithFirstSelectedTarget(&Unset, State, Backed, EWorldHandOver::OnlyWhenUnset);
    EXPECT_EQ(Unset.World, SceneWorld.Get());
}

TEST_F(ToolBuilderUtilTest, NullToolOrMissingTargetManagerIsPassedThroughUntouched)
{
    Select(1);
    // The tool type is spelled out because it cannot be deduced from nullptr.
    EXPECT_EQ(WithFirstSelectedTarget<FRecordingTool>(nullptr, State, Backed), nullptr);
    EXPECT_EQ(WithAllSelectedTargets<FRecordingTool>(nullptr, State, Backed), nullptr);

    // The selection and State.World are still in place, so the missing manager alone must stop
    // both the targets and the world. One tool goes through both forms, and WorldSets stays 0 only
    // if neither sets a world.
    State.TargetManager = nullptr;
    FRecordingTool Tool;
    EXPECT_EQ(WithFirstSelectedTarget(&Tool, State, Backed), &Tool);
    WithAllSelectedTargets(&Tool, State, Backed);
    EXPECT_EQ(Tool.Target, nullptr);
    EXPECT_TRUE(Tool.Targets.empty());
    EXPECT_EQ(Tool.WorldSets, 0) << "without a target manager the builder hands over nothing";
}
} // namespace
