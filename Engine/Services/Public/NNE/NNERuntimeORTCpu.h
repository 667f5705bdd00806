#pragma once

// FNNERuntimeORTCpu: the neural-network runtime "NNERuntimeORTCpu", ONNX Runtime on the CPU. The
// runtime library is loaded at run time from one absolute path (a setting; by default the engine
// plug-in's folder beside the executable), never through the system's search path, and refused
// unless it offers the C interface version this code reads. Model instances run float tensors
// bound to the caller's buffers; every failure is logged with the runtime's own message under
// "LogNNERuntimeORT". The module "NNERuntimeORT" registers the runtime at start-up when its library
// loads and unregisters it at shut-down.

#include "NNE/NNERuntime.h"

#include <memory>

DECLARE_LOG_CATEGORY_EXTERN(LogNNERuntimeORT, Log, All);

struct FNNERuntimeORTSettings
{
    /** The library file; empty for Plugins/NNERuntimeORT/Binaries/Linux/libonnxruntime.so.1 beside the executable. */
    FString LibraryPath;

    FString ResolvedLibraryPath() const;
    static FNNERuntimeORTSettings& Get();
};

struct FOrtLibrary;

class FNNERuntimeORTCpu : public INNERuntime
{
public:
    static constexpr const char* RuntimeName = "NNERuntimeORTCpu";

    /** The runtime on the library at LibraryPath, or null with the reason in Error. */
    static std::shared_ptr<FNNERuntimeORTCpu> Load(const FString& LibraryPath, FString& Error);

    explicit FNNERuntimeORTCpu(std::shared_ptr<FOrtLibrary> InLibrary);
    ~FNNERuntimeORTCpu() override;

    FString GetRuntimeName() const override { return RuntimeName; }
    ENNERuntimeKind GetKind() const override { return ENNERuntimeKind::Cpu; }
    /** Any non-empty data: whether it is a model the runtime reads shows when it is created. */
    bool CanCreateModel(const std::vector<uint8>& ModelData) const override { return !ModelData.empty(); }
    /** A session on the model, or null after logging the runtime's message. */
    std::shared_ptr<INNEModelInstanceRunSync> CreateModelInstance(const std::vector<uint8>& ModelData) override;

    /** The library's own version text ("1.30.0"). */
    FString GetLibraryVersion() const;

private:
    std::shared_ptr<FOrtLibrary> Library;
};
