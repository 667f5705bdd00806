#pragma once

#include "ZorvaneUI/Widget.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace ZV
{

// Wraps an edit of widget into an action to run after the frame's windows are drawn.
//
// The action holds the widget weakly. Actions of one frame run in order, and an earlier one may
// release the widget (a button that ends a tool clears its settings panel, whose rows held the
// widget); the edit is then dropped instead of touching a destroyed widget. While the edit runs,
// the action holds the widget strongly, so a change callback that rebuilds the panel cannot
// destroy the widget under its own SetValue.
//
// widget must be owned by a std::shared_ptr (widgets are made with std::make_shared); an edit of
// a widget that is not is dropped. edit is called as edit(WidgetClass&).
template <class WidgetClass, class Edit>
    requires std::is_base_of_v<Widget, WidgetClass> && std::is_invocable_v<Edit&, WidgetClass&>
std::function<void()> DeferWidgetEdit(WidgetClass& widget, Edit&& edit)
{
    return [weakWidget = widget.weak_from_this(), edit = std::forward<Edit>(edit)]() mutable {
        if (const std::shared_ptr<Widget> alive = weakWidget.lock())
            edit(static_cast<WidgetClass&>(*alive));
    };
}

} // namespace ZV
