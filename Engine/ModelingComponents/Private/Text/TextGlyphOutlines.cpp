// Text outlines through FreeType: glyph outlines decomposed into flattened contours, contours
// sorted into filled regions and holes by how deeply other contours of the same glyph enclose
// them (so the result does not depend on the font's winding convention), and lines laid out with
// the glyphs' advances and the font's kerning.

#include "Text/TextGlyphOutlines.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <memory>

using UE::Geometry::FPolygonWithHoles2d;

namespace
{
// One em spans 1024 * 64 = 65536 outline units, which is why BuildTextGlyphOutlines scales by 1 /
// 65536 to get results in ems.
constexpr int32 EmPixels = 1024;     // the size glyphs are loaded at (26.6 fixed point below)
constexpr int32 CurveSegments = 6;   // straight pieces per curve

struct FFreeTypeDeleter
{
    void operator()(FT_Library Library) const { FT_Done_FreeType(Library); }
    void operator()(FT_Face Face) const { FT_Done_Face(Face); }
};

/** Decoded code points; invalid or truncated sequences are skipped. */
std::vector<char32_t> DecodeUTF8(const std::string& Text)
{
    std::vector<char32_t> Result;
    for (size_t I = 0; I < Text.size();)
    {
        const unsigned char Lead = static_cast<unsigned char>(Text[I]);
        // The high bits of the lead byte give the sequence length: 0xE2 >> 4 is 14, so three
        // bytes. A stray continuation byte such as 0x82 matches no pattern and gets 0.
        const int32 Length = Lead < 0x80 ? 1 : (Lead >> 5) == 6 ? 2 : (Lead >> 4) == 14 ? 3 : (Lead >> 3) == 30 ? 4 : 0;
        if (Length == 0 || I + size_t(Length) > Text.size())
        {
            ++I;
            continue;
        }
        // The mask strips the length bits from the lead byte. For E2 82 AC it leaves 2, and the
        // loop then shifts in six bits per byte: 0x82, then 0x20AC.
        char32_t Code = Length == 1 ? Lead : Lead & (0x7F >> Length);
        bool bValid = true;
        for (int32 K = 1; K < Length; ++K)
        {
            const unsigned char Next = static_cast<unsigned char>(Text[I + size_t(K)]);
            bValid = bValid && (Next >> 6) == 2;
            Code = (Code << 6) | (Next & 0x3F);
        }
        // After a bad continuation byte only the lead is skipped, so the byte that broke the
        // sequence is still decoded in its own right.
        I += bValid ? size_t(Length) : 1;
        if (bValid)
            Result.push_back(Code);
    }
    return Result;
}

/** The contours of one glyph outline in font units (26.6 fixed point at EmPixels per em). */
struct FContourCollector
{
    std::vector<std::vector<FVector2d>> Contours;
    // End of the previous segment. FreeType passes only the points after it, so every callback
    // must update this for the next curve to start in the right place.
    FVector2d Last = FVector2d(0, 0);

    static FVector2d ToPoint(const FT_Vector* V) { return FVector2d(double(V->x), double(V->y)); }
    static FContourCollector& Of(void* User) { return *static_cast<FContourCollector*>(User); }

    // Starts a new contour. Like the other callbacks it returns 0, because any other value makes
    // FT_Outline_Decompose stop.
    static int MoveTo(const FT_Vector* To, void* User)
    {
        FContourCollector& Self = Of(User);
        Self.Contours.emplace_back();
        Self.Last = ToPoint(To);
        Self.Contours.back().push_back(Self.Last);
        return 0;
    }
    static int LineTo(const FT_Vector* To, void* User)
    {
        FContourCollector& Self = Of(User);
        Self.Last = ToPoint(To);
        if (!Self.Contours.empty())
            Self.Contours.back().push_back(Self.Last);
        return 0;
    }
    // Flattens a quadratic Bezier curve. S starts at 1 because P0 is already in the contour, and
    // the last step has T = 1, which lands on P2. Halfway, at S = 3, the weights are 0.25, 0.5 and
    // 0.25.
    static int ConicTo(const FT_Vector* Control, const FT_Vector* To, void* User)
    {
        FContourCollector& Self = Of(User);
        const FVector2d P0 = Self.Last, P1 = ToPoint(Control), P2 = ToPoint(To);
        for (int32 S = 1; S <= CurveSegments && !Self.Contours.empty(); ++S)
        {
            const double T = double(S) / CurveSegments, U = 1.0 - T;
            Self.Contours.back().push_back(P0 * (U * U) + P1 * (2 * U * T) + P2 * (T * T));
        }
        Self.Last = P2;
        return 0;
    }
    // Same stepping as ConicTo with the cubic weights; at T = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    static int CubicTo(const FT_Vector* C1, const FT_Vector* C2, const FT_Vector* To, void* User)
    {
        FContourCollector& Self = Of(User);
        const FVector2d P0 = Self.Last, P1 = ToPoint(C1), P2 = ToPoint(C2), P3 = ToPoint(To);
        for (int32 S = 1; S <= CurveSegments && !Self.Contours.empty(); ++S)
        {
            const double T = double(S) / CurveSegments, U = 1.0 - T;
            Self.Contours.back().push_back(P0 * (U * U * U) + P1 * (3 * U * U * T) + P2 * (3 * U * T * T) + P3 * (T * T * T));
        }
        Self.Last = P3;
        return 0;
    }
};

// Even-odd test: counts the edges crossed by a ray from P towards +X. An edge counts only when its
// ends lie on different sides of P.Y, which also skips horizontal edges and so keeps the division
// from hitting zero. An empty loop contains nothing.
bool Contains(const std::vector<FVector2d>& Loop, const FVector2d& P)
{
    bool bInside = false;
    for (size_t I = 0, J = Loop.size() - 1; I < Loop.size(); J = I++)
        if ((Loop[I].Y > P.Y) != (Loop[J].Y > P.Y) &&
            P.X < (Loop[J].X - Loop[I].X) * (P.Y - Loop[I].Y) / (Loop[J].Y - Loop[I].Y) + Loop[I].X)
            bInside = !bInside;
    return bInside;
}

/** Filled regions with their holes: a contour inside an even number of others is filled, one inside
    an odd number is a hole of the innermost filled contour around it. */
void AppendShapes(std::vector<std::vector<FVector2d>>& Contours, const FVector2d& Offset, double Scale,
                  std::vector<FPolygonWithHoles2d>& Shapes)
{
    // Contours with fewer than three points have no area; dropping them also guarantees the first
    // point read below.
    std::erase_if(Contours, [](const std::vector<FVector2d>& C) { return C.size() < 3; });
    const size_t Count = Contours.size();
    std::vector<std::vector<size_t>> Enclosing(Count);
    // One point stands for the whole contour, which is enough as long as the contours of a glyph
    // do not cross each other.
    for (size_t I = 0; I < Count; ++I)
        for (size_t J = 0; J < Count; ++J)
            if (I != J && Contains(Contours[J], Contours[I][0]))
                Enclosing[I].push_back(J);
    // Index into Shapes of each filled contour, -1 for holes. Shapes may already hold earlier
    // glyphs of the line, so contour indices cannot be used directly.
    std::vector<int32> ShapeOf(Count, -1);
    const auto Place = [&](const std::vector<FVector2d>& C) {
        std::vector<FVector2d> Placed;
        Placed.reserve(C.size());
        for (const FVector2d& P : C)
            Placed.push_back(P * Scale + Offset);
        return Placed;
    };
    // Filled contours are all placed before any hole, since a hole may come ahead of its
    // surrounding contour in the outline.
    for (size_t I = 0; I < Count; ++I)
        if (Enclosing[I].size() % 2 == 0)
        {
            ShapeOf[I] = int32(Shapes.size());
            Shapes.push_back(FPolygonWithHoles2d{Place(Contours[I]), {}});
        }
    // With four nested contours at depths 0 to 3, the hole at depth 3 goes to the filled contour
    // at depth 2, not to the outermost one, because 2 + 1 equals 3.
    for (size_t I = 0; I < Count; ++I)
    {
        if (Enclosing[I].size() % 2 == 0)
            continue;
        // The innermost filled contour around a hole is the one enclosed by as many as the hole less one.
        for (size_t J : Enclosing[I])
            if (Enclosing[J].size() + 1 == Enclosing[I].size() && ShapeOf[J] >= 0)
            {
                Shapes[size_t(ShapeOf[J])].Holes.push_back(Place(Contours[I]));
                break;
            }
    }
}

// One line in ems, with its baseline at y = 0 and the pen starting at x = 0; alignment and line
// offset are applied by BuildTextGlyphOutlines.
struct FLineGlyphs
{
    std::vector<FPolygonWithHoles2d> Shapes;
    double Width = 0;
};

FLineGlyphs SetLine(FT_Face Face, const std::vector<char32_t>& Line, double Scale)
{
    FLineGlyphs Result;
    FT_Outline_Funcs Funcs{};
    Funcs.move_to = &FContourCollector::MoveTo;
    Funcs.line_to = &FContourCollector::LineTo;
    Funcs.conic_to = &FContourCollector::ConicTo;
    Funcs.cubic_to = &FContourCollector::CubicTo;
    double PenX = 0;
    FT_UInt Previous = 0;
    for (char32_t Code : Line)
    {
        const FT_UInt Glyph = FT_Get_Char_Index(Face, FT_ULong(Code));
        // Index 0 is the font's missing glyph, and also the state at the start of a line; neither
        // is kerned.
        if (Previous && Glyph && FT_HAS_KERNING(Face))
        {
            FT_Vector Kerning;
            // Unscaled kerning is in font units, so it is converted to outline units before Scale
            // applies. A value of -100 in a font of 2000 units per em moves the pen by -0.05.
            if (FT_Get_Kerning(Face, Previous, Glyph, FT_KERNING_UNSCALED, &Kerning) == 0)
                PenX += double(Kerning.x) * 64.0 * EmPixels / Face->units_per_EM * Scale;
        }
        Previous = Glyph;
        // A glyph that fails to load adds neither shapes nor advance, but it stays the left
        // neighbour for the next kerning pair.
        if (FT_Load_Glyph(Face, Glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
            continue;
        if (Face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            FContourCollector Collector;
            FT_Outline_Decompose(&Face->glyph->outline, &Funcs, &Collector);
            AppendShapes(Collector.Contours, FVector2d(PenX, 0), Scale, Result.Shapes);
        }
        // Advances even for a glyph without contours, which is how a space gets its width.
        PenX += double(Face->glyph->advance.x) * Scale;
    }
    Result.Width = PenX;
    return Result;
}

// Always returns at least one line, even for empty text. Carriage returns are dropped, so "a\r\nb"
// gives two lines, and a trailing newline adds an empty one.
std::vector<std::vector<char32_t>> SplitLines(const std::vector<char32_t>& Codes)
{
    std::vector<std::vector<char32_t>> Lines(1);
    for (char32_t Code : Codes)
    {
        if (Code == U'\n')
            Lines.emplace_back();
        else if (Code != U'\r')
            Lines.back().push_back(Code);
    }
    return Lines;
}
} // namespace

// Out is reset first, so a failure leaves it without shapes. Results are in ems, with the first
// baseline at y = 0 and later lines below it.
bool BuildTextGlyphOutlines(const FString& FontPath, const FString& Text, ETextGlyphAlignment Alignment,
                            FTextGlyphOutlines& Out, FString* ErrorOut)
{
    Out = FTextGlyphOutlines();
    const auto Fail = [ErrorOut](const FString& Message) {
        if (ErrorOut)
            *ErrorOut = Message;
        return false;
    };
    FT_Library RawLibrary = nullptr;
    if (FT_Init_FreeType(&RawLibrary) != 0)
        return Fail("FreeType could not start");
    std::unique_ptr<FT_LibraryRec_, FFreeTypeDeleter> Library(RawLibrary);
    FT_Face RawFace = nullptr;
    if (FT_New_Face(RawLibrary, FontPath.c_str(), 0, &RawFace) != 0 || !RawFace)
        return Fail("cannot read the font file " + FontPath);
    // Declared after Library so that it is destroyed first: FT_Done_FreeType also frees the faces
    // still open, and the face would otherwise be released twice.
    std::unique_ptr<FT_FaceRec_, FFreeTypeDeleter> Face(RawFace);
    // units_per_EM is a divisor here and in SetLine, so zero has to be refused before either uses
    // it.
    if (!FT_IS_SCALABLE(RawFace) || RawFace->units_per_EM == 0 || FT_Set_Char_Size(RawFace, 0, EmPixels * 64, 72, 72) != 0)
        return Fail("the font has no scalable outlines: " + FontPath);

    const double Scale = 1.0 / (64.0 * EmPixels);
    Out.LineHeight = double(RawFace->height) / RawFace->units_per_EM;
    if (!(Out.LineHeight > 0.0))
        Out.LineHeight = 1.2;
    const std::vector<std::vector<char32_t>> Lines = SplitLines(DecodeUTF8(Text));
    Out.NumLines = int32(Lines.size());
    for (size_t LineIndex = 0; LineIndex < Lines.size(); ++LineIndex)
    {
        FLineGlyphs Line = SetLine(RawFace, Lines[LineIndex], Scale);
        const double ShiftX = Alignment == ETextGlyphAlignment::Center ? -0.5 * Line.Width
                              : Alignment == ETextGlyphAlignment::Right ? -Line.Width
                                                                         : 0.0;
        const FVector2d Shift(ShiftX, -Out.LineHeight * double(LineIndex));
        for (FPolygonWithHoles2d& Shape : Line.Shapes)
        {
            for (FVector2d& P : Shape.Outer)
                P += Shift;
            for (std::vector<FVector2d>& Hole : Shape.Holes)
                for (FVector2d& P : Hole)
                    P += Shift;
            Out.Shapes.push_back(std::move(Shape));
        }
    }
    return true;
}
