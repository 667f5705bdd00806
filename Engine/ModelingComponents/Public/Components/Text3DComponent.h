#pragma once

// UText3DComponent: a line or block of text as a solid, generated from a font's glyph outlines. The
// text lies in the component's XY plane, lines running along +X and stacked down -Y, and is
// extruded from z = 0 to z = Extrude. Generation happens at the component's next tick after a
// change (or at once with GenerateNow), then OnTextGenerated is broadcast; the result stays until
// the next generation. The font is a TrueType/OpenType file, by default the DejaVu Sans shipped in
// the content folder.

#include "Components/SceneComponent.h"
#include "Delegates/Delegate.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Text/TextGlyphOutlines.h"

class UText3DComponent : public USceneComponent
{
    OBJECT_BODY(UText3DComponent, USceneComponent)

    UText3DComponent();

    /** The shipped font: Content/Fonts/DejaVuSans.ttf beside the program, else the build's copy. */
    static FString GetDefaultFontPath();

    void SetText(const FString& InText);
    const FString& GetText() const { return Text; }
    void SetHasMaxHeight(bool bInHasMaxHeight);
    /** Values below 1.0 are raised to 1.0. */
    void SetMaxHeight(float InMaxHeight);
    float GetMaxHeight() const { return MaxHeight; }
    void SetHorizontalAlignment(ETextGlyphAlignment InAlignment);
    void SetFontPath(const FString& InFontPath);
    void SetExtrude(float InExtrude);

    /** Asks for a generation at the next tick. */
    void Rebuild() { bGenerationPending = true; }
    /** Generates now and broadcasts OnTextGenerated; false (with an empty result) when the font cannot be read. */
    bool GenerateNow();
    bool IsGenerationPending() const { return bGenerationPending; }

    /** The glyph shapes of the last generation in component space (z = 0 plane), scaled as the mesh. */
    const std::vector<UE::Geometry::FPolygonWithHoles2d>& GetOutlines() const { return Outlines; }
    /** The closed text solid of the last generation, one triangle group per glyph region. */
    const UE::Geometry::FDynamicMesh3& GetTextMesh() const { return TextMesh; }
    /** Why the last generation failed; empty after a success. */
    const FString& GetLastError() const { return LastError; }

    TMulticastDelegate<void()> OnTextGenerated;

    void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

private:
    FString Text;
    FString FontPath;
    bool bHasMaxHeight = false;
    /** With bHasMaxHeight the whole block is scaled to this height; otherwise one em is one unit. */
    float MaxHeight = 1.0f;
    float Extrude = 5.0f;
    ETextGlyphAlignment Alignment = ETextGlyphAlignment::Left;
    bool bGenerationPending = false;
    std::vector<UE::Geometry::FPolygonWithHoles2d> Outlines;
    UE::Geometry::FDynamicMesh3 TextMesh;
    FString LastError;
};
