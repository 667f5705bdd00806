#pragma once

// The outlines of a text set in a TrueType or OpenType font, as plane shapes with holes: one shape
// per filled region of each glyph, curves flattened to short segments, lines laid out one under
// the other. Units: one em of the font is 1.0; x runs along the lines, y upwards; line 0's baseline
// is y = 0 and each further line lies one line height lower. The font is read with FreeType.

#include "Containers/String.h"
#include "Generators/ExtrudedPolygonsGenerator.h"

#include <vector>

enum class ETextGlyphAlignment : uint8
{
    Left = 0,
    Center = 1,
    Right = 2,
};

struct FTextGlyphOutlines
{
    std::vector<UE::Geometry::FPolygonWithHoles2d> Shapes;
    /** Lines of the text (empty lines included), and the font's line height in em. */
    int32 NumLines = 0;
    double LineHeight = 1.0;
};

/** Sets Text (UTF-8; "\n" breaks lines, invalid bytes are skipped) in the font file at FontPath,
    each line aligned horizontally about x = 0 (Left: starts there, Center: centred, Right: ends
    there). Characters the font lacks give its missing-glyph shape. False with ErrorOut set when the
    font cannot be read; Out is then left empty. */
bool BuildTextGlyphOutlines(const FString& FontPath, const FString& Text, ETextGlyphAlignment Alignment,
                            FTextGlyphOutlines& Out, FString* ErrorOut = nullptr);
