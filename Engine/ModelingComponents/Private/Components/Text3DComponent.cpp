// Text generation of UText3DComponent: outlines from the font, scaled to the height asked for, and
// the extruded solid.

#include "Components/Text3DComponent.h"

#include "Misc/Paths.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <filesystem>

BEGIN_OBJECT_CLASS(UText3DComponent, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

UText3DComponent::UText3DComponent()
{
    PrimaryComponentTick.bCanEverTick = true;
    FontPath = GetDefaultFontPath();
    TextMesh.EnableTriangleGroups(0);
}

FString UText3DComponent::GetDefaultFontPath()
{
    const FString Shipped = FPaths::ProjectContentDir() + "Fonts/DejaVuSans.ttf";
    // With an error code passed in, a failed lookup counts as "not a file" instead of throwing,
    // and the fallback below is used.
    std::error_code Ignored;
    if (std::filesystem::is_regular_file(std::filesystem::path(std::string(Shipped)), Ignored))
        return Shipped;
#ifdef QELMARK_BUILD_CONTENT_DIR
    return FString(QELMARK_BUILD_CONTENT_DIR) + "Fonts/DejaVuSans.ttf";
#else
    // The path is returned even though the check failed, so callers get a path but no promise that
    // the file exists.
    return Shipped;
#endif
}

void UText3DComponent::SetText(const FString& InText)
{
    Text = InText;
}

void UText3DComponent::SetHasMaxHeight(bool bInHasMaxHeight)
{
    bHasMaxHeight = bInHasMaxHeight;
}

void UText3DComponent::SetMaxHeight(float InMaxHeight)
{
    // The floor of 1 keeps the scale in GenerateNow above zero: a request for 0 or -5 is stored as
    // 1.
    MaxHeight = std::max(InMaxHeight, 1.0f);
}

void UText3DComponent::SetHorizontalAlignment(ETextGlyphAlignment InAlignment)
{
    Alignment = InAlignment;
}

void UText3DComponent::SetFontPath(const FString& InFontPath)
{
    FontPath = InFontPath;
}

void UText3DComponent::SetExtrude(float InExtrude)
{
    // The floor keeps some depth in the solid, so front and back never coincide.
    Extrude = std::max(InExtrude, 0.001f);
}

bool UText3DComponent::GenerateNow()
{
    // Cleared before the outcome is known, so a font that cannot be read is not tried again on
    // every tick.
    bGenerationPending = false;
    Outlines.clear();
    TextMesh = UE::Geometry::FDynamicMesh3();
    // The fresh mesh above starts without the group layer set up in the constructor, so it is
    // enabled again.
    TextMesh.EnableTriangleGroups(0);
    LastError.clear();
    FTextGlyphOutlines Glyphs;
    const bool bRead = BuildTextGlyphOutlines(FontPath, Text, Alignment, Glyphs, &LastError);
    if (bRead)
    {
        const double BlockHeight = std::max(1, Glyphs.NumLines) * Glyphs.LineHeight;
        // The text is fitted to the height, not just capped by it: three lines of height 20 make a
        // block of 60, so a MaxHeight of 30 scales by 0.5 and one of 120 scales by 2.
        const double Scale = bHasMaxHeight ? double(MaxHeight) / BlockHeight : 1.0;
        for (UE::Geometry::FPolygonWithHoles2d& Shape : Glyphs.Shapes)
        {
            for (FVector2d& P : Shape.Outer)
                P *= Scale;
            for (std::vector<FVector2d>& Hole : Shape.Holes)
                for (FVector2d& P : Hole)
                    P *= Scale;
        }
        Outlines = std::move(Glyphs.Shapes);
        // Extrusion comes after the scaling, so the depth stays at Extrude whatever the text
        // height.
        UE::Geometry::ExtrudePolygonsWithHoles(Outlines, double(Extrude), TextMesh);
    }
    // Listeners are told about failures too; they then find empty outlines and an empty mesh.
    OnTextGenerated.Broadcast();
    return bRead;
}

void UText3DComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
    USceneComponent::TickComponent(DeltaTime, TickType, ThisTickFunction);
    if (bGenerationPending)
        GenerateNow();
}
