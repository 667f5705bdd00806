/*
 * Holds root widgets with their placements, where FindOrAdd and Remove both look a widget up by
 * pointer identity.
 */
#include "ZorvaneUI/RootWidgetList.h"

#include <algorithm>

namespace ZV
{
namespace
{

// The returned lambda refers to the caller's widget pointer, so it must not outlive that pointer.
auto HoldsWidget(const std::shared_ptr<Widget>& widget)
{
    return [&widget](const std::shared_ptr<RootWidgetListEntry>& entry) { return entry->Widget == widget; };
}

} // namespace

std::shared_ptr<RootWidgetList::Entry> RootWidgetList::FindOrAdd(std::shared_ptr<ZV::Widget> widget,
                                                                 const PanelPlacement& placement)
{
    const auto found = std::find_if(begin(), end(), HoldsWidget(widget));
    // A widget already listed keeps its first placement; the one passed in is ignored.
    if (found != end())
        return *found;
    auto entry = std::make_shared<Entry>(Entry{std::move(widget), placement});
    push_back(entry);
    return entry;
}

bool RootWidgetList::Remove(const std::shared_ptr<ZV::Widget>& widget)
{
    const auto found = std::find_if(begin(), end(), HoldsWidget(widget));
    if (found == end())
        return false;
    erase(found);
    return true;
}

} // namespace ZV
