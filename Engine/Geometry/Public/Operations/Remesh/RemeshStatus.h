// ERemeshStatus: how a remesh ended. Every front-door call returns one; only Succeeded means the
// mesh holds a remeshed result.
#pragma once

#include <cstdint>

namespace UE::Geometry
{
enum class ERemeshStatus : uint8_t
{
    Succeeded = 0,
    Cancelled,      // stopped through the progress object; the mesh is as it was
    EmptyMesh,      // nothing to remesh
    InvalidInput,   // NaN or infinite coordinates, or a mesh without area
    InvalidOptions, // a target length, count or iteration count out of range
};

inline const char* LexToString(ERemeshStatus Status)
{
    switch (Status)
    {
    case ERemeshStatus::Succeeded: return "Succeeded";
    case ERemeshStatus::Cancelled: return "Cancelled";
    case ERemeshStatus::EmptyMesh: return "EmptyMesh";
    case ERemeshStatus::InvalidInput: return "InvalidInput";
    case ERemeshStatus::InvalidOptions: return "InvalidOptions";
    }
    return "Unknown";
}
} // namespace UE::Geometry
