#pragma once

// The records the native side and the managed repair exchange, in native layout: the span of a
// geometry-buffer blob, the options record (4-byte packing), the 48-byte callback context, and the
// types of the managed entry and of the native result callback it calls at most once.

#include "CoreTypes.h"

#pragma pack(push, 4)
struct FAutoRepairOptionsRecord
{
    int32 Version = 1;
    double RepairTolerance = 1e-6;
    double MinEdgeLength = 0.0001;
    int32 ErosionIterations = 5;
    int32 RemoveMode = 0;
};
#pragma pack(pop)
static_assert(sizeof(FAutoRepairOptionsRecord) == 28, "the managed side reads a 28-byte options record");

struct FGeometryBlobSpan
{
    const uint8* Data = nullptr;
    int64 Size = 0;
};
static_assert(sizeof(FGeometryBlobSpan) == 16, "the managed side reads a 16-byte span");

namespace UE::Geometry
{
class FDynamicMesh3;
}

/** What the result callback gets back: where the mesh goes. Only the first field is the managed
    side's business; the rest is the native caller's own bookkeeping. */
struct FAutoRepairCallbackContext
{
    UE::Geometry::FDynamicMesh3* Output = nullptr;
    int32 bResultArrived = 0;
    uint8 Reserved[36] = {};
};
static_assert(sizeof(FAutoRepairCallbackContext) == 48, "the callback context is 48 bytes");

using FAutoRepairResultCallback = void (*)(const FGeometryBlobSpan* Result, void* Context);
using FAutoRepairMeshFn = void (*)(const FGeometryBlobSpan* Input, FAutoRepairResultCallback Callback, void* Context,
                                   const FAutoRepairOptionsRecord* Options, int32* Status);
