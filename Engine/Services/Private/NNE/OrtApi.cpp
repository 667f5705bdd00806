// The table entries' fixed indices. Only entries that running one float model on the CPU uses are
// read; their positions hold in every release that offers interface version 30.

#include "OrtApi.h"

namespace
{
// FunctionPointer is deduced from the member passed as Entry, so each slot takes the signature
// that member declares in the header. The cast hides any mismatch from the compiler: a wrong index
// or parameter list still builds and shows only when the entry is called.
template <typename FunctionPointer>
void Read(const void* const* Table, size_t Index, FunctionPointer& Entry)
{
    Entry = reinterpret_cast<FunctionPointer>(const_cast<void*>(Table[Index]));
}
} // namespace

void FOrtApi::Bind(const void* const* Table)
{
    // Table is read without a null or length check. It must reach at least index 100, the highest
    // one used below.
    Read(Table, 1, GetErrorCode);
    Read(Table, 2, GetErrorMessage);
    Read(Table, 3, CreateEnv);
    Read(Table, 8, CreateSessionFromArray);
    Read(Table, 9, Run);
    Read(Table, 10, CreateSessionOptions);
    Read(Table, 23, SetSessionGraphOptimizationLevel);
    Read(Table, 24, SetIntraOpNumThreads);
    Read(Table, 30, SessionGetInputCount);
    Read(Table, 31, SessionGetOutputCount);
    Read(Table, 33, SessionGetInputTypeInfo);
    Read(Table, 36, SessionGetInputName);
    Read(Table, 37, SessionGetOutputName);
    Read(Table, 49, CreateTensorWithDataAsOrtValue);
    Read(Table, 51, GetTensorMutableData);
    Read(Table, 55, CastTypeInfoToTensorInfo);
    Read(Table, 60, GetTensorElementType);
    Read(Table, 61, GetDimensionsCount);
    Read(Table, 62, GetDimensions);
    Read(Table, 65, GetTensorTypeAndShape);
    Read(Table, 69, CreateCpuMemoryInfo);
    Read(Table, 76, AllocatorFree);
    Read(Table, 78, GetAllocatorWithDefaultOptions);
    Read(Table, 92, ReleaseEnv);
    Read(Table, 93, ReleaseStatus);
    Read(Table, 94, ReleaseMemoryInfo);
    Read(Table, 95, ReleaseSession);
    Read(Table, 96, ReleaseValue);
    Read(Table, 98, ReleaseTypeInfo);
    Read(Table, 99, ReleaseTensorTypeAndShapeInfo);
    Read(Table, 100, ReleaseSessionOptions);
}

// Callers chain this with && and ||, so the first failing call ends the chain and its message is
// the one left in Error.
bool FOrtApi::Succeeded(OrtC::Status* Status, const char* What, FString* Error) const
{
    if (!Status)
        return true;
    if (Error)
    {
        // The text belongs to the status record, so it is copied into Error before ReleaseStatus
        // frees it.
        const char* Message = GetErrorMessage(Status);
        *Error = FString(What) + ": " + (Message ? Message : "unknown error");
    }
    ReleaseStatus(Status);
    return false;
}
