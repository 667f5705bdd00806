// Tool targets: requirements are met through the interfaces a target class declares, and the
// target manager builds targets for the selection with the first factory that can.

#include "GameFramework/Actor.h"
#include "ToolTargetManager.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

// An interface that the target class in this test does not implement, so a requirement naming it
// cannot be met.
class UUnrelatedTargetInterface : public UInterface
{
    OBJECT_BODY(UUnrelatedTargetInterface, UInterface)
};

class UTestPrimitiveComponent : public UPrimitiveComponent
{
    OBJECT_BODY(UTestPrimitiveComponent, UPrimitiveComponent)
};

// Builds component targets from primitive components and turns down other objects, which lets the
// manager skip them in a selection.
class UTestComponentTargetFactory : public UToolTargetFactory
{
    OBJECT_BODY(UTestComponentTargetFactory, UToolTargetFactory)

    bool CanBuildTarget(UObject* SourceObject, const FToolTargetTypeRequirements& Requirements) const override
    {
        // Checks the class of the target it would build, so requirements are settled before any
        // target object is created.
        return Cast<UPrimitiveComponent>(SourceObject) &&
               Requirements.AreSatisfiedBy(UPrimitiveComponentToolTarget::StaticClass());
    }
    UToolTarget* BuildTarget(UObject* SourceObject, const FToolTargetTypeRequirements&) override
    {
        UPrimitiveComponentToolTarget* Target = NewObject<UPrimitiveComponentToolTarget>();
        // The cast result is not checked here: callers are expected to have had the same object
        // accepted by CanBuildTarget.
        Target->InitializeComponent(Cast<UPrimitiveComponent>(SourceObject));
        return Target;
    }
};

BEGIN_OBJECT_CLASS(UUnrelatedTargetInterface, "InteractiveToolsTests")
    CLASS_FLAGS(CLASS_Interface)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UTestPrimitiveComponent, "InteractiveToolsTests")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UTestComponentTargetFactory, "InteractiveToolsTests")
END_OBJECT_CLASS()

namespace
{
TEST(ToolTargetTest, SelectedComponentsBecomeTargetsOnlyForRequirementsTheyMeet)
{
    TObjectPtr<UToolTargetManager> Manager = NewObject<UToolTargetManager>();
    Manager->Initialize();
    Manager->AddTargetFactory(NewObject<UTestComponentTargetFactory>());
    TObjectPtr<UPrimitiveComponent> Primitive = NewObject<UTestPrimitiveComponent>();
    TObjectPtr<USceneComponent> Plain = NewObject<USceneComponent>();
    FToolBuilderState Selection;
    // The plain scene component comes first, so building the first targetable object must pass
    // over it to reach the primitive.
    Selection.SelectedComponents = {Plain.Get(), Primitive.Get()};
    const FToolTargetTypeRequirements Backed(UPrimitiveComponentBackedTarget::StaticClass());
    // Requirements add up: the built target offers the first interface but not the second, so the
    // count for this set drops from 1 to 0.
    const FToolTargetTypeRequirements Unrelated{UPrimitiveComponentBackedTarget::StaticClass(),
                                                UUnrelatedTargetInterface::StaticClass()};

    EXPECT_EQ(Manager->CountSelectedAndTargetable(Selection, Backed), 1);
    EXPECT_EQ(Manager->CountSelectedAndTargetable(Selection, Unrelated), 0);
    UToolTarget* Target = Manager->BuildFirstSelectedTargetable(Selection, Backed);
    ASSERT_NE(Target, nullptr);
    EXPECT_TRUE(Backed.AreSatisfiedBy(Target));
    // The interface pointer and Target refer to the same object, so later changes to the component
    // show through both.
    auto* Backing = Cast<IPrimitiveComponentBackedTarget>(Target);
    ASSERT_NE(Backing, nullptr);
    EXPECT_EQ(Backing->GetOwnerComponent(), Primitive.Get());
    EXPECT_TRUE(Target->IsValid());

    // The local pointer still refers to the component after this. The target therefore has to
    // notice the garbage mark, and not wait for a null pointer, both in IsValid and in
    // GetOwnerComponent.
    Primitive->MarkAsGarbage();
    EXPECT_FALSE(Target->IsValid()) << "a target over a destroyed component is not valid";
    EXPECT_EQ(Backing->GetOwnerComponent(), nullptr);
    Plain->MarkAsGarbage();
}
}
