#pragma once

// A world with a kit context and a helper that runs one frame with a body drawn inside it, the way the
// application's draw callbacks run.

#include "Application/ApplicationInput.h"
#include "Engine/World.h"
#include "ImGuiModule.h"
#include "UObject/ObjectGlobals.h"
#include "UObject/ObjectPtr.h"

#include <gtest/gtest.h>

#include <functional>

class FImGuiTestWorld : public ::testing::Test
{
protected:
    static constexpr float ScreenSize = 800.0f;

    void SetUp() override
    {
        World = UWorld::CreateWorld("ImGuiTestWorld");
        Module = &FImGuiModule::Get();
        Module->GetProperties().SetInputEnabled(true);
    }
    void TearDown() override
    {
        Module->GetProperties().SetInputEnabled(false);
        FImGuiDelegates::OnWorldDraw(World).Clear();
        World->MarkAsGarbage();
        World = nullptr;
        CollectGarbage();
        Module->GetContextManager().RemoveDeadWorlds();
        FImGuiDelegates::RemoveDeadWorlds();
    }

    /** Runs one frame of the world with Body as its only draw callback. */
    ImDrawData* Frame(const std::function<void()>& Body = [] {})
    {
        const FImGuiDelegateHandle Handle = Module->AddWorldDrawCallback(World, FImGuiDrawDelegate::CreateLambda(Body));
        ImDrawData* DrawData = Module->DrawWorldFrame(World, FVector2D(ScreenSize, ScreenSize), 1.0f / 60.0f);
        Module->RemoveWorldDrawCallback(Handle);
        return DrawData;
    }

    /** A fixed window at (100, 100), 200 × 200, with Body inside. */
    static void Window(const std::function<void()>& Body = [] {})
    {
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::SetNextWindowSize(ImVec2(200, 200));
        ImGui::Begin("Test Window", nullptr, ImGuiWindowFlags_NoSavedSettings);
        Body();
        ImGui::End();
    }

    bool Send(EApplicationInputEventType Type, FName Key = NAME_None, FVector2D Cursor = FVector2D(0, 0))
    {
        FApplicationInputEvent Event;
        Event.Type = Type;
        Event.Key = Key;
        Event.CursorPosition = Cursor;
        return Module->HandleInputEvent(World, Event);
    }
    bool MoveMouse(FVector2D Cursor) { return Send(EApplicationInputEventType::MouseMove, NAME_None, Cursor); }

    FImGuiWorldContext& Context() { return *Module->GetContextManager().GetWorldContext(World); }

    TObjectPtr<UWorld> World;
    FImGuiModule* Module = nullptr;
};
