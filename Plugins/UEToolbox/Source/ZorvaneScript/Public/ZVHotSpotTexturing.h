#pragma once

// The layout mesh of a hot-spot texture: a square atlas divided by repeated halving into squares
// along the diagonal and strips beside and above each, appended to a dynamic mesh as one quad per
// rectangle (each its own polygroup), centred on the origin, with UVs placing every rectangle at
// its spot in the texture's unit square.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

class UDynamicMesh;
class UGeometryScriptDebug;

UCLASS()
class UZorvaneScriptLibrary_HotSpotTexturing : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZorvaneScriptLibrary_HotSpotTexturing, UBlueprintFunctionLibrary)

public:
    /** PixelDimension is the side of the whole layout (one mesh unit per pixel); Subdivisions the
        number of halvings; PaddingPixelWidth the gap kept inside every rectangle; bRepeatLast fills
        the square by repeating the last size. A null TargetMesh is reported through Debug. */
    static UDynamicMesh* AppendHotSpotRectangleGridV1(UDynamicMesh* TargetMesh, float PixelDimension, int32 Subdivisions,
                                                      float PaddingPixelWidth, bool bFlipX, bool bFlipY, bool bRepeatLast,
                                                      UGeometryScriptDebug* Debug);
};
