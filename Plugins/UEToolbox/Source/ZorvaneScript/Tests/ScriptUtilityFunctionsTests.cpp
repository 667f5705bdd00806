// The small script libraries: boxes, line traces, sorts with their permutations, array printing.

#include "ZVBoxFunctions.h"
#include "ZVMathFunctions.h"
#include "ZVSortFunctions.h"
#include "ZVStringFunctions.h"
#include "ZorvaneUESceneTestEngine.h"

#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <vector>

// Collects the indices a box enumeration passes to its callback, in call order; Record is bound by
// name through the registration below.
class UIndexRecorder : public UObject
{
    OBJECT_BODY(UIndexRecorder, UObject)

public:
    void Record(const FZVIntBox3&, FIntVector Index) { Indices.push_back(Index); }
    std::vector<FIntVector> Indices;
};

BEGIN_OBJECT_CLASS(UIndexRecorder, "ZorvaneScriptTests")
    OBJECT_FUNCTION(Record)
END_OBJECT_CLASS()

namespace
{
TEST(ScriptBoxFunctions, ExpandAndEnumerate)
{
    FZVIntBox3 Box;
    Box.Max = FIntVector(3, 3, 3);
    // Each axis is widened by its own amount at both ends, and a negative amount shrinks it. X
    // goes from 0..3 to 2..1: the result may be inverted and is not clamped.
    const FZVIntBox3 Expanded = UZVScriptLibrary_BoxFunctions::ExpandBox(Box, -2, 0, 1);
    EXPECT_EQ(Expanded.Min, FIntVector(2, 0, -1));
    EXPECT_EQ(Expanded.Max, FIntVector(1, 3, 4));

    UIndexRecorder* Recorder = NewObject<UIndexRecorder>();
    FEnumerateIndex3Delegate Callback;
    Callback.BindUFunction(Recorder, "Record");
    FZVIntBox3 Range;
    Range.Max = FIntVector(1, 1, 0);
    UZVScriptLibrary_BoxFunctions::ForEachIndex3InRangeV1(Range, Callback);
    // Max is part of the range and X runs fastest, so a Max of (1, 1, 0) gives 2 * 2 * 1 = 4
    // indices.
    const std::vector<FIntVector> Expected = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    EXPECT_EQ(Recorder->Indices, Expected);

    ZorvaneUESceneTest::FCapturedLog Log;
    UZVScriptLibrary_BoxFunctions::ForEachIndex3InRangeV1(Range, FEnumerateIndex3Delegate());
    EXPECT_EQ(Log.Count("[ZVScript:ForEachIndex3InRangeV1] Delegate IndexFunc is not bound, returning"), 1);
}

TEST(ScriptMathFunctions, LineTraceEndsAlongTheNormalisedDirection)
{
    FVector Start, End;
    UZVScriptLibrary_MathFunctions::CalcLineTraceStartEnd(FVector(1, 2, 3), FVector(0, 0, 10), -1, 5, Start, End);
    // The direction is reduced to unit length, so -1 and 5 are distances: Z runs from 3 - 1 = 2 to
    // 3 + 5 = 8 despite the input length of 10.
    EXPECT_EQ(Start, FVector(1, 2, 2));
    EXPECT_EQ(End, FVector(1, 2, 8));

    ZorvaneUESceneTest::FCapturedLog Log;
    // A zero direction cannot be normalised; both ends fall back to the origin of the trace.
    UZVScriptLibrary_MathFunctions::CalcLineTraceStartEnd(FVector(1, 2, 3), FVector(0, 0, 0), -1, 5, Start, End);
    EXPECT_EQ(Start, FVector(1, 2, 3));
    EXPECT_EQ(End, FVector(1, 2, 3));
    EXPECT_EQ(Log.Count("CalcLineTraceStartEnd: ray direction (0.000000,0.000000,0.000000) is invalid"), 1);
}

TEST(ScriptSortFunctions, StableSortsGiveThePermutationAndAppend)
{
    // The seed values must survive, since the sort appends to both outputs.
    std::vector<int32> Sorted = {99}, Order = {-1};
    UZVScriptLibrary_SortFunctions::SortIntArray({3, 1, 3, 2}, Sorted, Order, false);
    EXPECT_EQ(Sorted, (std::vector<int32>{99, 1, 2, 3, 3}));
    // Each entry is the input index of a sorted value, and equal values keep their input order:
    // the 3s come from 0, then 2.
    EXPECT_EQ(Order, (std::vector<int32>{-1, 1, 3, 0, 2}));

    Sorted.clear();
    Order.clear();
    UZVScriptLibrary_SortFunctions::SortIntArray({3, 1, 3, 2}, Sorted, Order, true);
    EXPECT_EQ(Sorted, (std::vector<int32>{3, 3, 2, 1}));
    // Descending is the ascending result reversed, ties included, so the 3 from index 2 now
    // precedes the one from index 0.
    EXPECT_EQ(Order, (std::vector<int32>{2, 0, 3, 1}));

    struct FCase
    {
        std::vector<FString> Input;
        bool bIgnoreCase;
        std::vector<FString> Sorted;
        std::vector<int32> Order;
    };
    // With case respected, B (66) sorts before a (97) and b (98). With case ignored, b and B tie
    // and keep their input order.
    const FCase Cases[] = {
        {{"b", "B", "a"}, false, {"B", "a", "b"}, {1, 2, 0}},
        {{"b", "B", "a"}, true, {"a", "b", "B"}, {2, 0, 1}},
        // UTF-16 order puts a supplementary character (surrogates) before U+FF21.
        {{"\xEF\xBC\xA1", "\xF0\x9F\x98\x80"}, false, {"\xF0\x9F\x98\x80", "\xEF\xBC\xA1"}, {1, 0}},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<FString> Strings;
        std::vector<int32> StringOrder;
        UZVScriptLibrary_SortFunctions::SortStringArray(Case.Input, Strings, StringOrder, false, Case.bIgnoreCase);
        EXPECT_EQ(Strings, Case.Sorted);
        EXPECT_EQ(StringOrder, Case.Order);
    }

    std::vector<double> Doubles;
    UZVScriptLibrary_SortFunctions::SortDoubleArray({}, Doubles, Order, false);
    EXPECT_TRUE(Doubles.empty());
}

TEST(ScriptStringFunctions, ArraysPrintOnOneLine)
{
    EXPECT_EQ(UZVScriptLibrary_StringFunctions::IntArrayToString({5, 7}, "v: ", false), "v: 5 7");
    EXPECT_EQ(UZVScriptLibrary_StringFunctions::IntArrayToString({5, 7}, "v: ", true), "v: 0=5 1=7");
    EXPECT_EQ(UZVScriptLibrary_StringFunctions::FloatArrayToString({1.5f}, "", false), "1.500000");
    EXPECT_EQ(UZVScriptLibrary_StringFunctions::NameArrayToString({FName("A"), FName("b")}, "", false), "A b");
    // 1e300 has 301 digits before the point; the point and six decimals make 308.
    EXPECT_EQ(UZVScriptLibrary_StringFunctions::DoubleArrayToString({1e300}, "", false).Len(), 308);
}
} // namespace
