#pragma once

// FCanvas: the 2D layer of a HUD pass. Tools and gizmos put texts and tiles on it in viewport pixels;
// the interface draws what was put there on top of the frame and empties it. It knows the DPI scale
// of the surface it ends up on.

#include "CoreMinimal.h"

#include <vector>

class FCanvas
{
public:
    struct FItem
    {
        /** A tile covers Position to Position + Size; a text item has its top-left corner at Position. */
        bool bTile = false;
        FString Text;
        FVector2D Position = FVector2D(0, 0);
        FVector2D Size = FVector2D(0, 0);
        FLinearColor Color = FLinearColor(1, 1, 1, 1);
    };

    /** Text with its top-left corner at Position. */
    void DrawText(const FVector2D& Position, const FString& Text, const FLinearColor& Color);
    /** A filled rectangle. */
    void DrawTile(const FVector2D& Position, const FVector2D& Size, const FLinearColor& Color);

    const std::vector<FItem>& GetItems() const { return Items; }
    /** Forgets the items, keeping their storage. */
    void Clear() { Items.clear(); }

    float GetDPIScale() const { return DPIScale; }
    void SetDPIScale(float Scale) { DPIScale = Scale; }

private:
    std::vector<FItem> Items;
    float DPIScale = 1.0f;
};
