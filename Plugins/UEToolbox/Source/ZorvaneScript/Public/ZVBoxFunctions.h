#pragma once

// Integer boxes for scripts: growing or shrinking a box, and a callback for every index of one.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "ZVScriptTypes.h"

UCLASS()
class UZVScriptLibrary_BoxFunctions : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_BoxFunctions, UBlueprintFunctionLibrary)

public:
    /** Min − (X, Y, Z) and Max + (X, Y, Z); negative values shrink, possibly past empty. */
    static FZVIntBox3 ExpandBox(const FZVIntBox3& Box, int32 ExpandContractX, int32 ExpandContractY, int32 ExpandContractZ);
    /** Calls IndexFunc for every index of IndexRange in range order while it stays bound. */
    static void ForEachIndex3InRangeV1(const FZVIntBox3& IndexRange, const FEnumerateIndex3Delegate& IndexFunc);
};
