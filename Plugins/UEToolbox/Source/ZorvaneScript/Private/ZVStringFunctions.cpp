// The array printers; see ZVStringFunctions.h.

#include "ZVStringFunctions.h"

#include "UObject/Reflection.h"

#include <cstdio>

// Prints script arrays as one line of text: the prefix, then the elements separated by single
// spaces, each optionally led by its index. Each entry point only supplies the text of one
// element, and Join builds the line. Integers {7,9} with prefix "A:" and indices give "A:0=7 1=9".
BEGIN_OBJECT_CLASS(UZVScriptLibrary_StringFunctions, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(DoubleArrayToString)
    OBJECT_STATIC_FUNCTION(FloatArrayToString)
    OBJECT_STATIC_FUNCTION(IntArrayToString)
    OBJECT_STATIC_FUNCTION(NameArrayToString)
    OBJECT_STATIC_FUNCTION(StringArrayToString)
END_OBJECT_CLASS()

namespace
{
// The largest double printed with %f needs 309 digits, a sign, a point and six decimals, 317
// characters in all, which fits the buffer.
FString Printed(const char* Format, double Value)
{
    char Buffer[512];
    std::snprintf(Buffer, sizeof(Buffer), Format, Value);
    return Buffer;
}

// Serves both elements and index labels; the longest text, -2147483648, takes 11 characters.
FString Printed(const char* Format, int32 Value)
{
    char Buffer[32];
    std::snprintf(Buffer, sizeof(Buffer), Format, Value);
    return Buffer;
}

// No separator follows the prefix, so callers include their own; an empty array returns the prefix
// alone.
template <typename T, typename F>
FString Join(const std::vector<T>& Items, FString Prefix, bool bIncludeIndices, F&& ToText)
{
    FString Out = std::move(Prefix);
    for (size_t i = 0; i < Items.size(); ++i)
    {
        if (i > 0)
            Out += " ";
        // The cast selects the int32 overload of Printed; a plain size_t would be ambiguous
        // between the two.
        if (bIncludeIndices)
            Out += Printed("%d=", int32(i));
        Out += ToText(Items[i]);
    }
    return Out;
}
} // namespace

FString UZVScriptLibrary_StringFunctions::DoubleArrayToString(const std::vector<double>& DoubleArray, FString Prefix,
                                                              bool bIncludeIndices)
{
    return Join(DoubleArray, std::move(Prefix), bIncludeIndices, [](double V) { return Printed("%f", V); });
}

FString UZVScriptLibrary_StringFunctions::FloatArrayToString(const std::vector<float>& FloatArray, FString Prefix,
                                                             bool bIncludeIndices)
{
    return Join(FloatArray, std::move(Prefix), bIncludeIndices, [](float V) { return Printed("%f", double(V)); });
}

FString UZVScriptLibrary_StringFunctions::IntArrayToString(const std::vector<int32>& IntArray, FString Prefix, bool bIncludeIndices)
{
    return Join(IntArray, std::move(Prefix), bIncludeIndices, [](int32 V) { return Printed("%d", V); });
}

FString UZVScriptLibrary_StringFunctions::NameArrayToString(const std::vector<FName>& NameArray, FString Prefix,
                                                            bool bIncludeIndices)
{
    return Join(NameArray, std::move(Prefix), bIncludeIndices, [](const FName& V) { return V.ToString(); });
}

FString UZVScriptLibrary_StringFunctions::StringArrayToString(const std::vector<FString>& StringArray, FString Prefix,
                                                              bool bIncludeIndices)
{
    // Strings go in without quotes or escaping, so an element containing spaces cannot be told
    // from several elements.
    return Join(StringArray, std::move(Prefix), bIncludeIndices, [](const FString& V) { return V; });
}
