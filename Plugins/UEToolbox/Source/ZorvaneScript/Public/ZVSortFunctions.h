#pragma once

// Stable sorts of script arrays that also give the permutation: equal values keep their input
// order (or its reverse when decreasing). Results are appended to the output arrays.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

#include <vector>

UCLASS()
class UZVScriptLibrary_SortFunctions : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_SortFunctions, UBlueprintFunctionLibrary)

public:
    static void SortDoubleArray(const std::vector<double>& DoubleArray, std::vector<double>& SortedArray,
                                std::vector<int32>& SortingOrder, bool bDecreasing);
    static void SortFloatArray(const std::vector<float>& FloatArray, std::vector<float>& SortedArray,
                               std::vector<int32>& SortingOrder, bool bDecreasing);
    static void SortIntArray(const std::vector<int32>& IntArray, std::vector<int32>& SortedArray, std::vector<int32>& SortingOrder,
                             bool bDecreasing);
    /** Names compare by their text without regard to case. */
    static void SortFNameArray(const std::vector<FName>& NameArray, std::vector<FName>& SortedArray,
                               std::vector<int32>& SortingOrder, bool bDecreasing);
    /** Strings compare ignoring case, or else in UTF-16 code-unit order. */
    static void SortStringArray(const std::vector<FString>& StringArray, std::vector<FString>& SortedArray,
                                std::vector<int32>& SortingOrder, bool bDecreasing, bool bIgnoreCase);
};
