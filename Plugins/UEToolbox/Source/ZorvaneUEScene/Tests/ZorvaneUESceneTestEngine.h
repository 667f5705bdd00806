/*
 * Gives each test an engine of its own: SetUp creates it, roots it, publishes it in GEngine and
 * starts its subsystems, and TearDown takes this back. Frames pass only when a test asks: Tick
 * runs the tickable objects for 1/60 s and EndFrame broadcasts the frame end, neither implying the
 * other. FCapturedLog registers itself as an output device for its lifetime and keeps the
 * LogZorvane warnings.
 */
#pragma once

// An engine with its engine subsystems for the duration of a test, frames driven by hand, and the
// log lines written meanwhile.

#include "Engine/Engine.h"
#include "Logging/Log.h"
#include "Misc/CoreDelegates.h"
#include "Tickable.h"

#include <gtest/gtest.h>

#include <vector>

namespace ZorvaneUESceneTest
{
class FCapturedLog : public FOutputDevice
{
public:
    FCapturedLog() { FLogging::AddOutputDevice(this); }
    ~FCapturedLog() override { FLogging::RemoveOutputDevice(this); }

    void Serialize(const char* Message, ELogVerbosity::Type Verbosity, const FName& Category) override
    {
        if (Category == "LogZorvane" && Verbosity == ELogVerbosity::Warning)
        {
            Warnings.emplace_back(Message);
        }
    }
    int32 Count(const char* Text) const
    {
        int32 Found = 0;
        for (const FString& Line : Warnings)
        {
            Found += Line.Contains(Text, ESearchCase::CaseSensitive) ? 1 : 0;
        }
        return Found;
    }

    std::vector<FString> Warnings;
};

class FEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GEngine is global to the process, so an engine left behind by another test stops the
        // setup here.
        ASSERT_EQ(GEngine, nullptr);
        Engine = NewObject<UEngine>();
        Engine->AddToRoot();  // as the application holds it, through garbage collections
        GEngine = Engine;
        Engine->InitializeSubsystems();
    }
    void TearDown() override
    {
        Engine->DeinitializeSubsystems();
        GEngine = nullptr;
        Engine->RemoveFromRoot();
        Engine->MarkAsGarbage();
    }

    template <typename T>
    T* Subsystem() const
    {
        return Engine->GetEngineSubsystem<T>();
    }
    static void Tick() { FTickableGameObject::TickObjects(1.0f / 60.0f); }
    static void EndFrame() { FCoreDelegates::OnEndFrame.Broadcast(); }

    UEngine* Engine = nullptr;
};
}
