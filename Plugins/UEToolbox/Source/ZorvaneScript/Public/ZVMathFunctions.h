#pragma once

// The end points of a line trace along a direction, for scripts.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

UCLASS()
class UZVScriptLibrary_MathFunctions : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_MathFunctions, UBlueprintFunctionLibrary)

public:
    /** Position + d × StartDist and Position + d × EndDist, d the normalised Direction; both are
        Position, with a warning, when Direction is (near) zero. */
    static void CalcLineTraceStartEnd(FVector Position, FVector Direction, double StartDist, double EndDist, FVector& StartPoint,
                                      FVector& EndPoint);
};
