#pragma once

// FOrtApi: the part of ONNX Runtime's C function table that running one model on the CPU needs,
// bound from a library loaded at run time. The library ships no header: the table is an array of
// function pointers that releases only ever append to, so each entry is read at its fixed index
// from the table of the interface version this code was written against. Every entry that can
// fail returns a status record: null for success, otherwise a record that Describe reads and
// releases. Objects of the runtime are opaque here.

#include "CoreMinimal.h"

#include <cstddef>
#include <cstdint>

namespace OrtC
{
using Status = void;
using Env = void;
using Session = void;
using SessionOptions = void;
using RunOptions = void;
using Value = void;
using TypeInfo = void;
using TensorInfo = void;
using MemoryInfo = void;
using Allocator = void;

/** The interface version the table below is read from. */
constexpr uint32 ApiVersion = 30;
constexpr int32 ElementTypeFloat = 1;
constexpr int32 LoggingLevelWarning = 2;
constexpr int32 GraphOptimizationAll = 99;
constexpr int32 ArenaAllocator = 1;
constexpr int32 DefaultMemory = 0;
} // namespace OrtC

struct FOrtApi
{
    int (*GetErrorCode)(const OrtC::Status*) = nullptr;
    const char* (*GetErrorMessage)(const OrtC::Status*) = nullptr;
    OrtC::Status* (*CreateEnv)(int LoggingLevel, const char* LogId, OrtC::Env** Out) = nullptr;
    OrtC::Status* (*CreateSessionFromArray)(const OrtC::Env*, const void* Model, size_t Bytes, const OrtC::SessionOptions*,
                                            OrtC::Session** Out) = nullptr;
    OrtC::Status* (*Run)(OrtC::Session*, const OrtC::RunOptions*, const char* const* InputNames, const OrtC::Value* const* Inputs,
                         size_t InputCount, const char* const* OutputNames, size_t OutputCount, OrtC::Value** Outputs) = nullptr;
    OrtC::Status* (*CreateSessionOptions)(OrtC::SessionOptions** Out) = nullptr;
    OrtC::Status* (*SetSessionGraphOptimizationLevel)(OrtC::SessionOptions*, int Level) = nullptr;
    OrtC::Status* (*SetIntraOpNumThreads)(OrtC::SessionOptions*, int Threads) = nullptr;
    OrtC::Status* (*SessionGetInputCount)(const OrtC::Session*, size_t* Out) = nullptr;
    OrtC::Status* (*SessionGetOutputCount)(const OrtC::Session*, size_t* Out) = nullptr;
    OrtC::Status* (*SessionGetInputTypeInfo)(const OrtC::Session*, size_t Index, OrtC::TypeInfo** Out) = nullptr;
    OrtC::Status* (*SessionGetInputName)(const OrtC::Session*, size_t Index, OrtC::Allocator*, char** Out) = nullptr;
    OrtC::Status* (*SessionGetOutputName)(const OrtC::Session*, size_t Index, OrtC::Allocator*, char** Out) = nullptr;
    OrtC::Status* (*CreateTensorWithDataAsOrtValue)(const OrtC::MemoryInfo*, void* Data, size_t Bytes, const int64_t* Shape,
                                                    size_t Rank, int ElementType, OrtC::Value** Out) = nullptr;
    OrtC::Status* (*GetTensorMutableData)(OrtC::Value*, void** Out) = nullptr;
    OrtC::Status* (*CastTypeInfoToTensorInfo)(const OrtC::TypeInfo*, const OrtC::TensorInfo** Out) = nullptr;
    OrtC::Status* (*GetTensorElementType)(const OrtC::TensorInfo*, int* Out) = nullptr;
    OrtC::Status* (*GetDimensionsCount)(const OrtC::TensorInfo*, size_t* Out) = nullptr;
    OrtC::Status* (*GetDimensions)(const OrtC::TensorInfo*, int64_t* Values, size_t Count) = nullptr;
    OrtC::Status* (*GetTensorTypeAndShape)(const OrtC::Value*, OrtC::TensorInfo** Out) = nullptr;
    OrtC::Status* (*CreateCpuMemoryInfo)(int AllocatorType, int MemoryType, OrtC::MemoryInfo** Out) = nullptr;
    OrtC::Status* (*AllocatorFree)(OrtC::Allocator*, void*) = nullptr;
    OrtC::Status* (*GetAllocatorWithDefaultOptions)(OrtC::Allocator** Out) = nullptr;
    void (*ReleaseEnv)(OrtC::Env*) = nullptr;
    void (*ReleaseStatus)(OrtC::Status*) = nullptr;
    void (*ReleaseMemoryInfo)(OrtC::MemoryInfo*) = nullptr;
    void (*ReleaseSession)(OrtC::Session*) = nullptr;
    void (*ReleaseValue)(OrtC::Value*) = nullptr;
    void (*ReleaseTypeInfo)(OrtC::TypeInfo*) = nullptr;
    void (*ReleaseTensorTypeAndShapeInfo)(OrtC::TensorInfo*) = nullptr;
    void (*ReleaseSessionOptions)(OrtC::SessionOptions*) = nullptr;

    /** Reads every entry above from Table, the array GetApi returned. */
    void Bind(const void* const* Table);

    /** Null Status: true. Otherwise writes "<What>: <the runtime's message>" to Error (when given),
        releases Status and returns false. */
    bool Succeeded(OrtC::Status* Status, const char* What, FString* Error = nullptr) const;
};
