#pragma once

// Short key labels for the shortcuts viewer.

#include "InputCoreTypes.h"

#include <string>

namespace ZV
{

/** The label of Key as the shortcuts viewer shows it: punctuation keys as their character, other
    keys by their display name. Period and comma show their shifted character (">", "<") when bShift
    is set, and then clear bShift, since the label already says it. */
std::string KeyToDisplayString(const FKey& Key, bool& bShift);

} // namespace ZV
