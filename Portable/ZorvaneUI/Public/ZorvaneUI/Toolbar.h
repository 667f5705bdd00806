#pragma once

#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneUI/TextAccessor.h"
#include "ZorvaneUI/Widget.h"

#include <memory>
#include <string>
#include <vector>

namespace ZV
{

// A top-level flat list of widgets; the accept/cancel bar and sub-tool palettes are toolbars.
class Toolbar : public Widget
{
public:
    explicit Toolbar(const std::string& title);

    virtual const std::string& GetTitle() const;
    // Calls callback(list index, widget) for every widget in order; with drawableOnly it skips
    // widgets whose ShouldDraw() is false, and the others keep their list indices.
    virtual void ForEachWidget(FunctionRef<void(int index, const std::shared_ptr<Widget>& widget)> callback,
                               bool drawableOnly) const;

    // Appends widget unless it is listed already; returns its index either way.
    int AddWidget(std::shared_ptr<Widget> widget);
    void ClearWidgets();

    std::shared_ptr<TextAccessor> Title;
    // Lays the widgets out in one row and fits the window to their width.
    bool SingleRow = true;
    std::vector<std::shared_ptr<Widget>> Widgets;
};

} // namespace ZV
