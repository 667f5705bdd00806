#pragma once

// Looking into a control panel the way a user reads it: the widget of a type with a given label,
// whether the panel draws a widget at all, and the sections with the visibility of their widgets.
// Shared by the tool and panel tests.

#include "ZorvaneUI/ControlPanel.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

/** The last widget of type WidgetClass labelled Label in any section of Panel, or null. */
template <class WidgetClass>
std::shared_ptr<WidgetClass> FindWidget(const ZV::ControlPanel& Panel, const std::string& Label)
{
    std::shared_ptr<WidgetClass> Found;
    Panel.ForEachSection([&](int Section, const std::string&) {
        Panel.ForEachRow(Section, [&](int, const ZV::ControlPanel::Row& Row) {
            for (const auto& Widget : Row)
                if (auto Typed = std::dynamic_pointer_cast<WidgetClass>(Widget); Typed && Typed->GetLabel() == Label)
                    Found = Typed;
        });
    });
    return Found;
}

/** What the panel draws: visible and, for advanced widgets, enabled. */
inline bool IsShown(const std::shared_ptr<ZV::Widget>& Widget)
{
    return Widget && Widget->IsVisible() && ((Widget->GetFlags() & ZV::Widget::Advanced) == 0 || Widget->IsEnabled());
}

/** Each section header with the visibility of its widgets, in panel order. */
using FPanelLayout = std::vector<std::pair<std::string, std::vector<bool>>>;

inline FPanelLayout PanelLayout(const ZV::ControlPanel& Panel)
{
    FPanelLayout Result;
    Panel.ForEachSection([&](int Section, const std::string& Header) {
        Result.emplace_back(Header, std::vector<bool>());
        Panel.ForEachRow(Section, [&](int, const ZV::ControlPanel::Row& Row) {
            for (const auto& Widget : Row) Result.back().second.push_back(Widget->IsVisible());
        });
    });
    return Result;
}
