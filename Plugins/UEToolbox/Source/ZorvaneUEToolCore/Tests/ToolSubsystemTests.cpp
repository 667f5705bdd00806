/*
 * Tests how the tool subsystem passes set-up, export and shutdown notifications to its event hook.
 * The fixture builds an engine, installs it as GEngine and starts its subsystems, so that
 * UZVToolSubsystem::Get finds one; a recording hook turns the calls into strings for comparison.
 * The last test uses no fixture and relies on GEngine being null again.
 */
#include "Engine/Engine.h"
#include "ZVToolSubsystem.h"
#include "ZorvaneCore/ResultMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Keeps one entry per notification, so a test can compare order and arguments together.
class FRecordingHook : public FZVDefaultToolEventHook
{
public:
    void OnToolSetup(UInteractiveTool* Tool) override { Events.push_back(Tool ? "setup" : "setup null"); }
    void OnMeshesExported(ZV::ResultMessages& Messages) override
    {
        Events.push_back("exported " + std::to_string(Messages.size()));
    }
    void OnToolShutdown(UInteractiveTool*) override { Events.push_back("shutdown"); }

    std::vector<std::string> Events;
};

// An engine with its subsystems, installed as GEngine for the test's length.
class ToolSubsystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine = NewObject<UEngine>();
        GEngine = Engine.Get();
        Engine->InitializeSubsystems();
    }
    void TearDown() override
    {
        // Null when the test has already shut the subsystems down itself, which must not happen
        // twice.
        if (GEngine)
        {
            Engine->DeinitializeSubsystems();
        }
        GEngine = nullptr;
        Engine->MarkAsGarbage();
    }
    TObjectPtr<UEngine> Engine;
};

TEST_F(ToolSubsystem, IsAnEngineSubsystemWithTheDefaultHook)
{
    UZVToolSubsystem* Subsystem = UZVToolSubsystem::Get();
    ASSERT_NE(Subsystem, nullptr);
    ASSERT_TRUE(Subsystem->EventHook);
    EXPECT_EQ(Subsystem->ActiveHook, Subsystem->EventHook.get());

    ZV::ResultMessages Messages;
    Messages.AddError("kept");
    Subsystem->NotifyToolSetup(nullptr);
    Subsystem->NotifyMeshesExported(Messages);
    Subsystem->NotifyToolShutdown(nullptr);
    EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(ToolSubsystem, NotificationsReachTheInstalledHookUntilShutDown)
{
    UZVToolSubsystem* Subsystem = UZVToolSubsystem::Get();
    ASSERT_NE(Subsystem, nullptr);
    auto Hook = std::make_shared<FRecordingHook>();
    Subsystem->SetEventHook(Hook);

    ZV::ResultMessages Messages;
    Messages.AddMessage(3, 1, "warning");
    Messages.AddError("error");
    Subsystem->NotifyToolSetup(nullptr);
    Subsystem->NotifyMeshesExported(Messages);
    Subsystem->NotifyToolShutdown(nullptr);
    EXPECT_EQ(Hook->Events, (std::vector<std::string>{"setup null", "exported 2", "shutdown"}));

    // A null hook brings back the default one: EventHook is set again, and the recorder stays at
    // three entries.
    Subsystem->SetEventHook(nullptr);
    Subsystem->NotifyToolShutdown(nullptr);
    EXPECT_EQ(Hook->Events.size(), 3u);
    EXPECT_TRUE(Subsystem->EventHook);

    Subsystem->SetEventHook(Hook);
    // Keeps the subsystem alive past the engine's shutdown, because it is called once more below.
    const TObjectPtr<UZVToolSubsystem> KeptAlive(Subsystem);
    Engine->DeinitializeSubsystems();
    GEngine = nullptr;
    // Only the test's own pointer is left, so shutdown dropped the subsystem's reference to the
    // hook.
    EXPECT_EQ(Hook.use_count(), 1);
    Subsystem->NotifyToolSetup(nullptr);
    EXPECT_EQ(Hook->Events.size(), 3u);
}

TEST(ToolSubsystemWithoutEngine, GetAnswersNull)
{
    ASSERT_EQ(GEngine, nullptr);
    EXPECT_EQ(UZVToolSubsystem::Get(), nullptr);
}
}
