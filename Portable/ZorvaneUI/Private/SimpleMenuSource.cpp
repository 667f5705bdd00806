/*
 * Stores menu items in the order they are added.
 */
#include "ZorvaneUI/SimpleMenuSource.h"

#include <algorithm>

namespace ZV
{

void SimpleMenuSource::AddItem(MenuItem&& item)
{
    Items.push_back(std::move(item));
}

int SimpleMenuSource::GetShownItemCount() const
{
    // Items with an empty Action stay in the list but are not counted.
    return static_cast<int>(
        std::count_if(Items.begin(), Items.end(), [](const MenuItem& item) { return static_cast<bool>(item.Action); }));
}

} // namespace ZV
