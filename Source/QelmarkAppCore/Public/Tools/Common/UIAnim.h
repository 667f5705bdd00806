#pragma once

// What the application's tool panels show on a button that starts long-running work: a label that
// reads the busy text with one, two and three dots in turn while the work runs, and a tint that
// pulses orange meanwhile. Both ask their predicate every time they are read, and both follow the
// engine's application clock, so a frame that draws them twice sees the same state.

#include "ZorvaneCore/Vector4.h"
#include "ZorvaneUI/TextAccessor.h"

#include <functional>
#include <memory>
#include <string>

namespace ZV::UIAnim
{
/** A text accessor that reads IdleText while IsBusy() is false, else BusyText followed by n dots,
    n = (integer part of 2 × seconds) mod 3 + 1. The predicate must be callable. */
std::shared_ptr<TextAccessor> MakeBusyLabel(const std::string& IdleText, const std::string& BusyText,
                                            std::function<bool()> IsBusy);

/** A tint function: false and the colour untouched while IsBusy() is false; else writes the pulse
    colour (0.83125 + 0.11875 s, 0.48125 + 0.06875 s, 0.0875 + 0.0125 s, 1), s = sin(1.4π × seconds),
    and returns true. */
std::function<bool(Vector4<float>&)> MakeBusyPulseTint(std::function<bool()> IsBusy);
} // namespace ZV::UIAnim
