// The integer box functions. Corners are computed in 64 bits and saturated to the 32-bit range, so
// expanding a box near the ends of the range cannot wrap it around into a different box.

#include "ZVBoxFunctions.h"

#include "UObject/Reflection.h"
#include "ZVScriptSupport.h"

#include <algorithm>
#include <limits>

BEGIN_OBJECT_CLASS(UZVScriptLibrary_BoxFunctions, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(ExpandBox)
    OBJECT_STATIC_FUNCTION(ForEachIndex3InRangeV1)
END_OBJECT_CLASS()

using namespace ZVScript;

namespace
{
int32 Saturated(int64_t Value)
{
    return int32(std::clamp<int64_t>(Value, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()));
}
} // namespace

FZVIntBox3 UZVScriptLibrary_BoxFunctions::ExpandBox(const FZVIntBox3& Box, int32 ExpandContractX, int32 ExpandContractY,
                                                    int32 ExpandContractZ)
{
    FZVIntBox3 Out;
    Out.Min = FIntVector(Saturated(int64_t(Box.Min.X) - ExpandContractX), Saturated(int64_t(Box.Min.Y) - ExpandContractY),
                         Saturated(int64_t(Box.Min.Z) - ExpandContractZ));
    Out.Max = FIntVector(Saturated(int64_t(Box.Max.X) + ExpandContractX), Saturated(int64_t(Box.Max.Y) + ExpandContractY),
                         Saturated(int64_t(Box.Max.Z) + ExpandContractZ));
    return Out;
}

void UZVScriptLibrary_BoxFunctions::ForEachIndex3InRangeV1(const FZVIntBox3& IndexRange, const FEnumerateIndex3Delegate& IndexFunc)
{
    if (!IndexFunc.IsBound())
    {
        WarnDelegateUnbound("ForEachIndex3InRangeV1", "IndexFunc");
        return;
    }
    ForEachIndexInBox(ToBox64(IndexRange), [&](const FIntVector& Index) { IndexFunc.ExecuteIfBound(IndexRange, Index); });
}
