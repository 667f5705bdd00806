#pragma once

// Script arrays printed as one line: the prefix, then the elements separated by single spaces,
// each optionally preceded by "<index>=".

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

#include <vector>

UCLASS()
class UZVScriptLibrary_StringFunctions : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_StringFunctions, UBlueprintFunctionLibrary)

public:
    /** Numbers with six decimals. */
    static FString DoubleArrayToString(const std::vector<double>& DoubleArray, FString Prefix, bool bIncludeIndices);
    static FString FloatArrayToString(const std::vector<float>& FloatArray, FString Prefix, bool bIncludeIndices);
    static FString IntArrayToString(const std::vector<int32>& IntArray, FString Prefix, bool bIncludeIndices);
    static FString NameArrayToString(const std::vector<FName>& NameArray, FString Prefix, bool bIncludeIndices);
    static FString StringArrayToString(const std::vector<FString>& StringArray, FString Prefix, bool bIncludeIndices);
};
