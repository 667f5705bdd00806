// FMeshRepairResult: what every mesh repair step reports. A step changes its mesh only when it
// returns Ok; any other status leaves the mesh exactly as it was.
#pragma once

#include <cstdint>

namespace UE::Geometry
{
enum class EMeshRepairStatus : uint8_t
{
    Ok,           // done (ChangedCount may be 0: there was nothing to repair)
    InvalidInput, // a non-finite coordinate or an option out of range; see Message
    Cancelled
};

struct FMeshRepairResult
{
    EMeshRepairStatus Status = EMeshRepairStatus::Ok;
    const char* Message = "";
    /** Elements the step changed: edges welded, triangles removed or flipped, parts removed. */
    int32_t ChangedCount = 0;
    bool IsOk() const { return Status == EMeshRepairStatus::Ok; }

    static FMeshRepairResult Failure(EMeshRepairStatus InStatus, const char* InMessage)
    {
        FMeshRepairResult Result;
        Result.Status = InStatus;
        Result.Message = InMessage;
        return Result;
    }
};
} // namespace UE::Geometry
