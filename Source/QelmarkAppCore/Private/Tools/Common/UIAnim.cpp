// The busy label and pulse tint of the tool panels' action buttons.

#include "Tools/Common/UIAnim.h"

#include "Misc/App.h"

#include <cmath>

namespace ZV::UIAnim
{
// Builds closures for a button's busy label and pulsing tint, which read the application clock
// whenever they are called and so need no timer. The label getter returns a reference, so its text
// lives in a shared string that the closure keeps alive and rewrites.
std::shared_ptr<TextAccessor> MakeBusyLabel(const std::string& IdleText, const std::string& BusyText,
                                            std::function<bool()> IsBusy)
{
    auto Shared = std::make_shared<std::string>(IdleText);
    auto Accessor = std::make_shared<TextAccessor>();
    Accessor->Getter = [Shared, IdleText, BusyText, IsBusy = std::move(IsBusy)]() -> const std::string& {
        if (IsBusy())
        {
            // The dot count steps twice a second through 1, 2, 3: at 1.2 s, floor(2.4) is 2, and 2
            // % 3 + 1 gives 3 dots.
            const int Dots = int(std::floor(2.0 * FApp::GetCurrentTime())) % 3 + 1;
            *Shared = BusyText + std::string(size_t(Dots), '.');
        }
        else if (*Shared != IdleText)
        {
            *Shared = IdleText;
        }
        return *Shared;
    };
    return Accessor;
}

std::function<bool(Vector4<float>&)> MakeBusyPulseTint(std::function<bool()> IsBusy)
{
    return [IsBusy = std::move(IsBusy)](Vector4<float>& Colour) {
        // When idle, Colour is left untouched and false is returned.
        if (!IsBusy())
            return false;
        const double S = std::sin(4.3982298374176025 * FApp::GetCurrentTime());
        // The sine swings each channel around its centre, red for instance between 0.7125 and
        // 0.95, about 0.7 times a second.
        Colour = Vector4<float>(float(0.83125 + 0.11875 * S), float(0.48125 + 0.06875 * S), float(0.0875 + 0.0125 * S), 1.0f);
        return true;
    };
}
} // namespace ZV::UIAnim
