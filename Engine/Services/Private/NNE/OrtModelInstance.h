#pragma once

// FOrtModelInstance: one ONNX Runtime session on a model's bytes, run synchronously on float
// tensors. Inputs are bound to the caller's buffers without a copy; the runtime allocates the
// outputs, whose element count must match the caller's buffers before they are copied there. The
// input shapes come from SetInputTensorShapes (fixed dimensions of the model must agree) or, for
// a model without free dimensions, from the model itself. Owned and run by one thread.

#include "NNE/NNERuntime.h"

#include <memory>
#include <string>

struct FOrtLibrary;

class FOrtModelInstance : public INNEModelInstanceRunSync
{
public:
    /** A session on Model, or null with the runtime's reason in Error. */
    static std::shared_ptr<FOrtModelInstance> Create(std::shared_ptr<const FOrtLibrary> Library, const std::vector<uint8>& Model,
                                                     FString& Error);
    ~FOrtModelInstance() override;

    bool SetInputTensorShapes(const std::vector<FNNETensorShape>& Shapes) override;
    bool RunSync(const std::vector<FNNETensorBindingCPU>& Inputs, const std::vector<FNNETensorBindingCPU>& Outputs) override;

    struct FInputInfo
    {
        std::string Name;
        /** The model's dimensions, -1 where free. */
        std::vector<int64> Dimensions;
        /** The shape a run binds: the model's own until SetInputTensorShapes gives one. */
        std::vector<int64> Shape;
    };

private:
    explicit FOrtModelInstance(std::shared_ptr<const FOrtLibrary> InLibrary) : Library(std::move(InLibrary)) {}
    bool ReadSignature(FString& Error);
    bool RunOnce(const std::vector<FNNETensorBindingCPU>& Inputs, const std::vector<FNNETensorBindingCPU>& Outputs, FString& Error);

    std::shared_ptr<const FOrtLibrary> Library;
    void* Session = nullptr;
    std::vector<FInputInfo> InputInfos;
    std::vector<std::string> OutputNames;
};
