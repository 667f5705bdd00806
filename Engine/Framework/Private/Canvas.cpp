/*
 * Records draw requests in Items in call order; tiles carry an empty text and texts a zero size.
 */
#include "Engine/Canvas.h"

void FCanvas::DrawText(const FVector2D& Position, const FString& Text, const FLinearColor& Color)
{
    Items.push_back({false, Text, Position, FVector2D(0, 0), Color});
}

void FCanvas::DrawTile(const FVector2D& Position, const FVector2D& Size, const FLinearColor& Color)
{
    Items.push_back({true, FString(), Position, Size, Color});
}
