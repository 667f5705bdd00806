#pragma once

// A list of colour swatches for a tool panel; made with the fifteen standard swatches.

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Math/Color.h"
#include "UObject/ObjectMacros.h"

#include <memory>
#include <vector>

class UScriptStruct;

struct FZVColorPalette
{
    STRUCT_BODY(FZVColorPalette)

    /** The standard palette: black, white, three greys, the six primaries and secondaries, and
        four accent colours. */
    FZVColorPalette();

    std::vector<FLinearColor> Colors;
    /** State a panel keeps with the palette; empty until a panel sets it. */
    std::shared_ptr<void> PanelState;
    FSimpleMulticastDelegate OnPaletteChanged;
    int32 DisplayedColorCount = 15;
};
