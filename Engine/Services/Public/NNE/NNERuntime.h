#pragma once

// The neural-network runtime interface: named runtimes that turn a model file's bytes into model
// instances, and the instances that run synchronously on caller-owned buffers. Runtimes register
// themselves by name ("NNERuntimeORTCpu", "NNERuntimeORTDml"); with none registered, services that
// need one report that they could not create their model. Runtimes and model creation belong to
// the game thread; an instance runs on whichever single thread owns it.

#include "CoreMinimal.h"

#include <memory>
#include <vector>

/** A caller-owned buffer bound to one model input or output. */
struct FNNETensorBindingCPU
{
    void* Data = nullptr;
    uint64 SizeInBytes = 0;
};

using FNNETensorShape = std::vector<uint32>;

class INNEModelInstanceRunSync
{
public:
    virtual ~INNEModelInstanceRunSync() = default;
    /** One shape per model input; false when the model does not take them. */
    virtual bool SetInputTensorShapes(const std::vector<FNNETensorShape>& Shapes) = 0;
    /** Runs the model; false on any failure (the outputs are then undefined). */
    virtual bool RunSync(const std::vector<FNNETensorBindingCPU>& Inputs, const std::vector<FNNETensorBindingCPU>& Outputs) = 0;
};

enum class ENNERuntimeKind : uint8
{
    Cpu,
    Gpu,
};

class INNERuntime
{
public:
    virtual ~INNERuntime() = default;
    virtual FString GetRuntimeName() const = 0;
    virtual ENNERuntimeKind GetKind() const = 0;
    /** Whether the model data (an ONNX file's bytes) can be created on this runtime. */
    virtual bool CanCreateModel(const std::vector<uint8>& ModelData) const = 0;
    /** A new instance of the model, or null. */
    virtual std::shared_ptr<INNEModelInstanceRunSync> CreateModelInstance(const std::vector<uint8>& ModelData) = 0;
};

/** The registered runtimes, by name. Game thread only. */
struct FNNERuntimeRegistry
{
    static void Register(std::shared_ptr<INNERuntime> Runtime);
    static void Unregister(const FString& Name);
    /** The runtime of that name, or null. */
    static std::shared_ptr<INNERuntime> Find(const FString& Name);
};
