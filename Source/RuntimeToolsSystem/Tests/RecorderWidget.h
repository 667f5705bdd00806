#pragma once

// A custom widget for tests: a full-width button that records where it was drawn, how often, and
// the Escape presses it received; OnDraw lets a test edit the tree from inside the drawing.

#include "ZorvaneUI/Widget.h"

#include "imgui.h"

#include <functional>

class RecorderWidget : public ZV::CustomWidget
{
public:
    RecorderWidget()
        : ZV::CustomWidget(7)
    {
    }

    void Draw() override
    {
        ++Draws;
        ImGui::PushID(this);
        ImGui::Button("recorder", ImVec2(-1.0f, 0.0f));
        ImGui::PopID();
        Min = ImGui::GetItemRectMin();
        Max = ImGui::GetItemRectMax();
        if (OnDraw)
            OnDraw();
    }
    bool CapturesKeyboard() const override { return bCapturesKeyboard; }
    void OnEscape() override { ++Escapes; }

    float Width() const { return Max.x - Min.x; }

    std::function<void()> OnDraw;
    bool bCapturesKeyboard = false;
    int Draws = 0;
    int Escapes = 0;
    ImVec2 Min, Max;
};
