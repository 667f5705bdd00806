#pragma once

#include "ZorvaneCore/Vector2.h"

#include <array>
#include <cstdint>

namespace ZV
{

// Where a top-level window sits and how large it may grow. The widget model only stores it with
// each top-level widget; the panel windows apply it.
struct PanelPlacement
{
    // The limit that stands for "no limit" in font-size units.
    static constexpr std::int32_t Unlimited = 99999;

    // 0: free, the user may move the window; 1: pinned at the work-area origin plus Offset when
    // Pivot and Anchor are both zero, otherwise by anchor and pivot; 2 or more: always by anchor
    // and pivot. Any non-zero mode makes the window immovable.
    std::uint8_t Mode = 0;
    // Not read; zero in every placement.
    std::array<std::uint8_t, 3> Reserved{};
    // The point of the window, as a fraction of its size, that is put on the anchor.
    Vector2<float> Pivot;
    // The point of the work area, as a fraction of its size.
    Vector2<float> Anchor;
    // Pixels added to the position.
    IntVector2 Offset;
    // Size limits in units of the current font size.
    std::int32_t MinWidth = 0;
    std::int32_t MaxWidth = Unlimited;
    std::int32_t MinHeight = 0;
    std::int32_t MaxHeight = Unlimited;
    // The window fits its content on that axis.
    bool AutoWidth = false;
    bool AutoHeight = false;
    // When positive, the window is this fraction of the work area wide, in place of MinWidth and
    // MaxWidth: dialogs that scale with the screen rather than with the font.
    float WidthFraction = 0.0f;
};

} // namespace ZV
