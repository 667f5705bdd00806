/*
 * Keeps a titled, ordered list of shared widgets in which AddWidget stores a given widget only
 * once.
 */
#include "ZorvaneUI/Toolbar.h"

#include <algorithm>

namespace ZV
{

Toolbar::Toolbar(const std::string& title)
    : Widget(WidgetKind::Toolbar)
    , Title(MakeStaticText(title))
{
}

const std::string& Toolbar::GetTitle() const
{
    return Title->GetText();
}

void Toolbar::ForEachWidget(FunctionRef<void(int index, const std::shared_ptr<Widget>& widget)> callback,
                            bool drawableOnly) const
{
    for (std::size_t index = 0; index < Widgets.size(); ++index)
    {
        // The callback gets the position in Widgets, not a running count: with three widgets and
        // the second one skipped, it sees 0 and 2.
        const std::shared_ptr<Widget>& widget = Widgets[index];
        if (drawableOnly && !widget->ShouldDraw())
            continue;
        callback(static_cast<int>(index), widget);
    }
}

int Toolbar::AddWidget(std::shared_ptr<Widget> widget)
{
    // Adding a widget again returns its existing index and leaves the order alone.
    const auto found = std::find(Widgets.begin(), Widgets.end(), widget);
    if (found != Widgets.end())
        return static_cast<int>(found - Widgets.begin());
    Widgets.push_back(std::move(widget));
    return static_cast<int>(Widgets.size()) - 1;
}

void Toolbar::ClearWidgets()
{
    Widgets.clear();
}

} // namespace ZV
