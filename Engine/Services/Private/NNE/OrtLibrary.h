#pragma once

// FOrtLibrary: one loaded ONNX Runtime library with its bound table, its one environment and the
// description of CPU memory that tensors over caller buffers use. Shared by the runtime and every
// model instance it made, so an instance still running on a worker outlives the runtime's
// registration. The library itself stays loaded for the process: its threads and static state
// are not made to be unloaded.

#include "OrtApi.h"

struct FOrtLibrary
{
    FOrtApi Api;
    OrtC::Env* Env = nullptr;
    OrtC::MemoryInfo* CpuMemory = nullptr;
    FString Version;

    FOrtLibrary() = default;
    FOrtLibrary(const FOrtLibrary&) = delete;
    FOrtLibrary& operator=(const FOrtLibrary&) = delete;
    ~FOrtLibrary();
};
