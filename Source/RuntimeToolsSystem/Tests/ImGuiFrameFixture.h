#pragma once

// A headless Dear ImGui context driven frame by frame with synthetic mouse and keyboard input, the
// way the interface frame runs: draw, then run the frame's queued edits.

#include "FrameworkUI/ImGuiWidgetView.h"
#include "FrameworkUI/WidgetDrawers.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <gtest/gtest.h>

#include <functional>

class ImGuiFrameFixture : public ::testing::Test
{
protected:
    static constexpr float ScreenWidth = 1600.0f;
    static constexpr float ScreenHeight = 900.0f;
    static constexpr float WindowWidth = 600.0f;

    void SetUp() override
    {
        Context = ImGui::CreateContext();
        ImGuiIO& IO = ImGui::GetIO();
        IO.IniFilename = nullptr;
        IO.DisplaySize = ImVec2(ScreenWidth, ScreenHeight);
        IO.DeltaTime = 1.0f / 60.0f;
        unsigned char* Pixels = nullptr;
        int Width = 0, Height = 0;
        IO.Fonts->GetTexDataAsRGBA32(&Pixels, &Width, &Height);
        for (int Key = 0; Key < ImGuiKey_COUNT; ++Key)
            IO.KeyMap[Key] = Key;
        ClearRecentColors();
    }
    void TearDown() override
    {
        ImGui::DestroyContext(Context);
        ClearRecentColors();
    }

    /** One frame: Draw runs inside a fixed window (or at top level when bTopLevel), then the frame's
        actions run. Returns how many actions the frame queued. */
    int Step()
    {
        ImGui::NewFrame();
        UIActionList Actions;
        if (bTopLevel)
        {
            Draw(Actions);
        }
        else
        {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(WindowWidth, 600));
            ImGui::Begin("Test", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoTitleBar);
            ContentStart = ImGui::GetCursorScreenPos();
            ContentWidth = ImGui::GetContentRegionAvail().x;
            Draw(Actions);
            ItemMin = ImGui::GetItemRectMin();
            ItemMax = ImGui::GetItemRectMax();
            ImGui::End();
        }
        ImGui::Render();
        const int Count = static_cast<int>(Actions.Actions.size());
        Actions.RunAll();
        return Count;
    }
    int Steps(int Count)
    {
        int Actions = 0;
        for (int Index = 0; Index < Count; ++Index)
            Actions += Step();
        return Actions;
    }

    void MoveMouse(ImVec2 Position) { ImGui::GetIO().MousePos = Position; }
    void SetMouseDown(bool bDown) { ImGui::GetIO().MouseDown[0] = bDown; }
    void SetKey(ImGuiKey_ Key, bool bDown) { ImGui::GetIO().KeysDown[Key] = bDown; }

    /** Hover, press and release at Position over three frames; the actions they queued. */
    int Click(ImVec2 Position)
    {
        MoveMouse(Position);
        int Actions = Step();
        SetMouseDown(true);
        Actions += Step();
        SetMouseDown(false);
        return Actions + Step();
    }
    /** Presses and releases Key over two frames. */
    int PressKey(ImGuiKey_ Key)
    {
        SetKey(Key, true);
        int Actions = Step();
        SetKey(Key, false);
        return Actions + Step();
    }
    int Type(const char* Text)
    {
        ImGui::GetIO().AddInputCharactersUTF8(Text);
        return Step();
    }

    /** The centre of the last item the window drew in the last frame. */
    ImVec2 ItemCenter() const { return ImVec2((ItemMin.x + ItemMax.x) * 0.5f, (ItemMin.y + ItemMax.y) * 0.5f); }

    ImGuiContext* Context = nullptr;
    std::function<void(UIActionList&)> Draw = [](UIActionList&) {};
    bool bTopLevel = false;
    ImVec2 ContentStart;
    float ContentWidth = 0.0f;
    ImVec2 ItemMin, ItemMax;
};
