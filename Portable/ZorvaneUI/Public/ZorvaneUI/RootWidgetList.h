#pragma once

#include "ZorvaneUI/PanelPlacement.h"
#include "ZorvaneUI/Widget.h"

#include <memory>
#include <vector>

namespace ZV
{

struct RootWidgetListEntry
{
    std::shared_ptr<ZV::Widget> Widget;
    PanelPlacement Placement;
};

// The ordered list of top-level widgets, each with its placement, from which every window is
// drawn. An entry keeps its widget alive until it is removed.
class RootWidgetList : public std::vector<std::shared_ptr<RootWidgetListEntry>>
{
public:
    using Entry = RootWidgetListEntry;

    // The entry of widget; when widget is not listed, appends a new entry with a copy of
    // placement. An existing entry is returned unchanged and placement is then ignored.
    std::shared_ptr<Entry> FindOrAdd(std::shared_ptr<Widget> widget, const PanelPlacement& placement);
    // Erases the first entry of widget, keeping the order of the others; false when not listed.
    bool Remove(const std::shared_ptr<Widget>& widget);
};

} // namespace ZV
