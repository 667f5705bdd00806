/*
 * Gives a new palette fifteen starting colours and exposes the list to reflection. Most are
 * written as linear values, while the last four are 8-bit sRGB and must be converted: a byte of
 * 188 becomes about 0.50 in linear space, not 188 / 255 = 0.74.
 */
#include "PropertyTypes/ColorPalette.h"

#include "UObject/Reflection.h"

BEGIN_STRUCT(FZVColorPalette, "ZorvaneUEToolCore")
    OBJECT_PROPERTY(Colors)
END_STRUCT()

FZVColorPalette::FZVColorPalette()
    : Colors{
          FLinearColor(0.0f, 0.0f, 0.0f, 1.0f),
          FLinearColor(1.0f, 1.0f, 1.0f, 1.0f),
          FLinearColor(0.75f, 0.75f, 0.75f, 1.0f),
          FLinearColor(0.5f, 0.5f, 0.5f, 1.0f),
          FLinearColor(0.25f, 0.25f, 0.25f, 1.0f),
          FLinearColor(1.0f, 0.0f, 0.0f, 1.0f),
          FLinearColor(0.0f, 1.0f, 0.0f, 1.0f),
          FLinearColor(0.0f, 0.0f, 1.0f, 1.0f),
          FLinearColor(1.0f, 1.0f, 0.0f, 1.0f),
          FLinearColor(1.0f, 0.0f, 1.0f, 1.0f),
          FLinearColor(0.0f, 1.0f, 1.0f, 1.0f),
          FLinearColor::FromSRGBColor(FColor(243, 156, 18, 255)),
          FLinearColor::FromSRGBColor(FColor(169, 7, 228, 255)),
          FLinearColor::FromSRGBColor(FColor(26, 188, 156, 255)),
          FLinearColor::FromSRGBColor(FColor(46, 204, 113, 255)),
      }
{
}
