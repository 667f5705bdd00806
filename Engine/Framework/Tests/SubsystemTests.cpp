/*
 * Checks how a game instance creates, orders, hands out and ends its subsystems. Small test
 * subsystems write their events into one shared log, which the test compares with the expected
 * order after Init and again after Shutdown. One of them requests another while it initialises,
 * which forces the order, and one declines to be created. A global flag enables the others only
 * while the test runs.
 */
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

namespace
{
std::vector<FString>& Log()
{
    // Shared by the subsystems and kept until the program ends, so the test clears it before each
    // phase it compares.
    static std::vector<FString> Entries;
    return Entries;
}
// Read by ShouldCreateSubsystem, so a game instance initialised while this is false gets neither
// the early nor the late subsystem.
bool GSubsystemTestsActive = false;

class UTestLateSubsystem;

class UTestEarlySubsystem : public UGameInstanceSubsystem
{
    OBJECT_BODY(UTestEarlySubsystem, UGameInstanceSubsystem)
    bool ShouldCreateSubsystem(UObject*) const override { return GSubsystemTestsActive; }
    void Initialize(FSubsystemCollectionBase& Collection) override;
    void Deinitialize() override { Log().push_back("deinit early"); }
};

class UTestLateSubsystem : public UGameInstanceSubsystem
{
    OBJECT_BODY(UTestLateSubsystem, UGameInstanceSubsystem)
    bool ShouldCreateSubsystem(UObject*) const override { return GSubsystemTestsActive; }
    void Initialize(FSubsystemCollectionBase&) override { Log().push_back("init late"); }
    void Deinitialize() override { Log().push_back("deinit late"); }
};

class UTestRefusedSubsystem : public UGameInstanceSubsystem
{
    OBJECT_BODY(UTestRefusedSubsystem, UGameInstanceSubsystem)
    bool ShouldCreateSubsystem(UObject*) const override { return false; }
    // This entry must not show up: the exact comparison after Init would fail on it.
    void Initialize(FSubsystemCollectionBase&) override { Log().push_back("init refused"); }
};

void UTestEarlySubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
    // A dependency is initialised first, even though it is registered later.
    UTestLateSubsystem* Late = Collection.InitializeDependency<UTestLateSubsystem>();
    // The dependency has already logged its own line by now, which puts "init late" first.
    Log().push_back(Late ? "init early after late" : "init early without late");
}

TEST(Subsystems, GameInstanceMakesAgreeingSubsystemsWithDependenciesFirstAndEndsThemInReverse)
{
    Log().clear();
    GSubsystemTestsActive = true;
    UGameInstance* Instance = NewObject<UGameInstance>();
    Instance->Init();
    EXPECT_EQ(Log(), (std::vector<FString>{"init late", "init early after late"}));
    UTestEarlySubsystem* Early = Instance->GetSubsystem<UTestEarlySubsystem>();
    ASSERT_NE(Early, nullptr);
    EXPECT_EQ(Early->GetGameInstance(), Instance);
    EXPECT_EQ(Instance->GetSubsystem<UTestRefusedSubsystem>(), nullptr);
    EXPECT_EQ(UGameInstance::GetSubsystem<UTestLateSubsystem>(nullptr), nullptr);

    // A weak pointer does not keep the object alive, so it can show that Shutdown really lets it
    // go.
    TWeakObjectPtr<UTestEarlySubsystem> WeakEarly(Early);
    Log().clear();
    Instance->Shutdown();
    // Initialisation finished in the order late, early, so the end runs early, late: a subsystem
    // goes before the dependency it may still need.
    EXPECT_EQ(Log(), (std::vector<FString>{"deinit early", "deinit late"}));
    EXPECT_FALSE(WeakEarly.IsValid());
    EXPECT_EQ(Instance->GetSubsystem<UTestEarlySubsystem>(), nullptr);
    GSubsystemTestsActive = false;
    Instance->MarkAsGarbage();
}
}

BEGIN_OBJECT_CLASS(UTestEarlySubsystem, "EngineFrameworkTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UTestLateSubsystem, "EngineFrameworkTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UTestRefusedSubsystem, "EngineFrameworkTests")
END_OBJECT_CLASS()
