// A session's signature read once at creation, input shapes checked against it, and one run:
// tensors over the caller's input buffers, outputs checked and copied out, every value and status
// released on every path.

#include "OrtModelInstance.h"

#include "NNE/NNERuntimeORTCpu.h"
#include "OrtLibrary.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace
{
/** Intra-op threads: half the machine, at most eight, so that a run leaves the interface and
    other programs room on a shared machine. */
int IntraOpThreads()
{
    // hardware_concurrency may return 0 when the count is unknown; the lower bound turns that, and
    // a single core, into one thread. 12 hardware threads give 6, and 32 give 16, cut to 8.
    return int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u));
}

/** The element count of Shape, or -1 for a free or negative dimension. */
int64 ElementCount(const std::vector<int64>& Shape)
{
    // Starting at 1 makes an empty shape, a scalar, count as one element. {2, 3, 4} gives 24, {2,
    // 0} gives 0 and {2, -1} gives -1, so callers test for a negative result before they turn the
    // count into bytes.
    int64 Count = 1;
    for (int64 Dimension : Shape)
    {
        if (Dimension < 0)
            return -1;
        Count *= Dimension;
    }
    return Count;
}

/** Element type and dimensions of a tensor's description. */
bool ReadTensorInfo(const FOrtApi& Api, const OrtC::TensorInfo* Info, int& ElementType, std::vector<int64>& Dimensions, FString& Error)
{
    // The rank has to be known first, because GetDimensions fills an array that the caller has
    // already sized.
    size_t Rank = 0;
    if (!Api.Succeeded(Api.GetTensorElementType(Info, &ElementType), "GetTensorElementType", &Error) ||
        !Api.Succeeded(Api.GetDimensionsCount(Info, &Rank), "GetDimensionsCount", &Error))
        return false;
    Dimensions.assign(Rank, 0);
    return Api.Succeeded(Api.GetDimensions(Info, reinterpret_cast<int64_t*>(Dimensions.data()), Rank), "GetDimensions", &Error);
}

/** Releases the values a run made or bound, whichever way it ends. */
struct FValueList
{
    // Held by reference, so the library must outlive the list. In RunOnce the instance's own
    // shared pointer sees to that.
    const FOrtApi& Api;
    // Sized with null entries before the runtime fills them, so an early return releases just the
    // values that were made.
    std::vector<OrtC::Value*> Values;
    ~FValueList()
    {
        for (OrtC::Value* Value : Values)
            if (Value)
                Api.ReleaseValue(Value);
    }
};
} // namespace

// Builds the session in three steps: options, session, signature. An instance is handed out only
// when all three succeed, so RunOnce can rely on Session and the signature being there.
std::shared_ptr<FOrtModelInstance> FOrtModelInstance::Create(std::shared_ptr<const FOrtLibrary> Library, const std::vector<uint8>& Model,
                                                             FString& Error)
{
    std::shared_ptr<FOrtModelInstance> Instance(new FOrtModelInstance(Library));
    const FOrtApi& Api = Library->Api;
    OrtC::SessionOptions* Options = nullptr;
    if (!Api.Succeeded(Api.CreateSessionOptions(&Options), "CreateSessionOptions", &Error))
        return nullptr;
    OrtC::Session* Session = nullptr;
    // The chain stops at the first failure, leaving Session null. The result is kept in a flag
    // instead of returning at once so that Options is released on both paths.
    const bool bCreated =
        Api.Succeeded(Api.SetSessionGraphOptimizationLevel(Options, OrtC::GraphOptimizationAll), "SetSessionGraphOptimizationLevel", &Error) &&
        Api.Succeeded(Api.SetIntraOpNumThreads(Options, IntraOpThreads()), "SetIntraOpNumThreads", &Error) &&
        Api.Succeeded(Api.CreateSessionFromArray(Library->Env, Model.data(), Model.size(), Options, &Session),
                      "ONNX Runtime could not create the model", &Error);
    Api.ReleaseSessionOptions(Options);
    // Handed over before the check below: if ReadSignature fails, dropping Instance runs the
    // destructor, which releases the session.
    Instance->Session = Session;
    if (!bCreated || !Instance->ReadSignature(Error))
        return nullptr;
    return Instance;
}

FOrtModelInstance::~FOrtModelInstance()
{
    // Session is null when creation failed. The Library member is destroyed only after this body,
    // so the function table and environment are still there for the release.
    if (Session)
        Library->Api.ReleaseSession(Session);
}

// Fills InputInfos and OutputNames in the model's own order, which is the order
// SetInputTensorShapes and RunOnce expect from their callers. A failure part way leaves them half
// filled, and Create then discards the instance.
bool FOrtModelInstance::ReadSignature(FString& Error)
{
    const FOrtApi& Api = Library->Api;
    OrtC::Allocator* Allocator = nullptr;
    size_t InputCount = 0, OutputCount = 0;
    if (!Api.Succeeded(Api.GetAllocatorWithDefaultOptions(&Allocator), "GetAllocatorWithDefaultOptions", &Error) ||
        !Api.Succeeded(Api.SessionGetInputCount(Session, &InputCount), "SessionGetInputCount", &Error) ||
        !Api.Succeeded(Api.SessionGetOutputCount(Session, &OutputCount), "SessionGetOutputCount", &Error))
        return false;
    // One reader serves inputs and outputs, since both getters take the same arguments. The
    // runtime allocates Text with Allocator, so it is copied into Name and must go back to that
    // same allocator.
    const auto ReadName = [&](auto Getter, size_t Index, std::string& Name) {
        char* Text = nullptr;
        if (!Api.Succeeded(Getter(Session, Index, Allocator, &Text), "reading a tensor name", &Error))
            return false;
        Name = Text ? Text : "";
        // Without an Error argument a failed free is dropped quietly: Succeeded still releases the
        // status, and the name already copied counts as read.
        Api.Succeeded(Api.AllocatorFree(Allocator, Text), "AllocatorFree");
        return true;
    };
    InputInfos.resize(InputCount);
    for (size_t Index = 0; Index < InputCount; ++Index)
    {
        FInputInfo& Input = InputInfos[Index];
        OrtC::TypeInfo* Type = nullptr;
        const OrtC::TensorInfo* Tensor = nullptr;
        int ElementType = 0;
        if (!ReadName(Api.SessionGetInputName, Index, Input.Name) ||
            !Api.Succeeded(Api.SessionGetInputTypeInfo(Session, Index, &Type), "SessionGetInputTypeInfo", &Error))
            return false;
        // Tensor is only a view into Type and is never released itself. Everything needed from it
        // must be read before ReleaseTypeInfo.
        const bool bRead = Api.Succeeded(Api.CastTypeInfoToTensorInfo(Type, &Tensor), "CastTypeInfoToTensorInfo", &Error) &&
                           ReadTensorInfo(Api, Tensor, ElementType, Input.Dimensions, Error);
        Api.ReleaseTypeInfo(Type);
        if (!bRead)
            return false;
        // Inputs are refused here, at creation. The element type of an output is checked after
        // each run instead, in RunOnce.
        if (ElementType != OrtC::ElementTypeFloat)
        {
            Error = FString::Printf("the model's input '%s' is not a float tensor", Input.Name.c_str());
            return false;
        }
        // A model with only fixed dimensions can therefore run without SetInputTensorShapes. A
        // free dimension stays -1 here, and RunOnce refuses it through ElementCount.
        Input.Shape = Input.Dimensions;
    }
    OutputNames.resize(OutputCount);
    for (size_t Index = 0; Index < OutputCount; ++Index)
        if (!ReadName(Api.SessionGetOutputName, Index, OutputNames[Index]))
            return false;
    return true;
}

bool FOrtModelInstance::SetInputTensorShapes(const std::vector<FNNETensorShape>& Shapes)
{
    if (Shapes.size() != InputInfos.size())
    {
        UE_LOG(LogNNERuntimeORT, Error, "the model takes %d input(s), not %d", int32(InputInfos.size()), int32(Shapes.size()));
        return false;
    }
    for (size_t Index = 0; Index < Shapes.size(); ++Index)
    {
        const FInputInfo& Input = InputInfos[Index];
        // A rank mismatch clears bFits before the loop, so Dimensions is not indexed past its end.
        // For model dimensions {-1, 3, 224}, the shape {8, 3, 224} fits, while {8, 4, 224} breaks
        // a fixed dimension and {0, 3, 224} has an empty one.
        bool bFits = Shapes[Index].size() == Input.Dimensions.size();
        for (size_t Axis = 0; bFits && Axis < Shapes[Index].size(); ++Axis)
            bFits = Shapes[Index][Axis] > 0 && (Input.Dimensions[Axis] < 0 || Input.Dimensions[Axis] == int64(Shapes[Index][Axis]));
        if (!bFits)
        {
            UE_LOG(LogNNERuntimeORT, Error, "the shape given for input '%s' does not fit the model's", Input.Name.c_str());
            return false;
        }
    }
    // Stored in a second pass, once every input has passed, so a refused call leaves the earlier
    // shapes whole. Dimensions stays untouched, which lets a later call choose other sizes for the
    // free dimensions.
    for (size_t Index = 0; Index < Shapes.size(); ++Index)
        InputInfos[Index].Shape.assign(Shapes[Index].begin(), Shapes[Index].end());
    return true;
}

bool FOrtModelInstance::RunSync(const std::vector<FNNETensorBindingCPU>& Inputs, const std::vector<FNNETensorBindingCPU>& Outputs)
{
    // RunOnce only fills in the reason; it is logged here, in one place for all its ways to fail.
    FString Error;
    if (RunOnce(Inputs, Outputs, Error))
        return true;
    UE_LOG(LogNNERuntimeORT, Error, "%s", Error.c_str());
    return false;
}

bool FOrtModelInstance::RunOnce(const std::vector<FNNETensorBindingCPU>& Inputs, const std::vector<FNNETensorBindingCPU>& Outputs,
                                FString& Error)
{
    const FOrtApi& Api = Library->Api;
    if (Inputs.size() != InputInfos.size() || Outputs.size() != OutputNames.size())
    {
        Error = FString::Printf("the model takes %d input(s) and gives %d output(s); the run bound %d and %d", int32(InputInfos.size()),
                                int32(OutputNames.size()), int32(Inputs.size()), int32(Outputs.size()));
        return false;
    }
    // Declared ahead of the loop so that a failure at the third input still releases the tensors
    // made for the first two.
    FValueList InputValues{Api, std::vector<OrtC::Value*>(Inputs.size(), nullptr)};
    std::vector<const char*> InputNames, OutputNamePointers;
    for (size_t Index = 0; Index < Inputs.size(); ++Index)
    {
        const FInputInfo& Input = InputInfos[Index];
        const int64 Count = ElementCount(Input.Shape);
        // The size must match exactly, not just suffice: shape {1, 3, 4} is 12 floats, so 48
        // bytes. Testing Count for a negative value first keeps -1 from turning into a huge
        // unsigned number.
        if (Count < 0 || !Inputs[Index].Data || Inputs[Index].SizeInBytes != uint64(Count) * sizeof(float))
        {
            Error = FString::Printf("the buffer bound to input '%s' does not hold its shape's floats", Input.Name.c_str());
            return false;
        }
        // The tensor points at the caller's memory, which must stay valid and unchanged until Run
        // returns.
        if (!Api.Succeeded(Api.CreateTensorWithDataAsOrtValue(Library->CpuMemory, Inputs[Index].Data, size_t(Inputs[Index].SizeInBytes),
                                                              reinterpret_cast<const int64_t*>(Input.Shape.data()), Input.Shape.size(),
                                                              OrtC::ElementTypeFloat, &InputValues.Values[Index]),
                           "CreateTensorWithDataAsOrtValue", &Error))
            return false;
        // These pointers refer to strings inside InputInfos, so that vector must not change before
        // Run has finished.
        InputNames.push_back(Input.Name.c_str());
    }
    for (const std::string& Name : OutputNames)
        OutputNamePointers.push_back(Name.c_str());
    // Null entries ask the runtime to allocate each output itself, which is why the sizes can be
    // checked only after the run.
    FValueList OutputValues{Api, std::vector<OrtC::Value*>(Outputs.size(), nullptr)};
    // The null argument stands for default run options. Names and values are matched by position,
    // so both input arrays must keep the same order.
    if (!Api.Succeeded(Api.Run(Session, nullptr, InputNames.data(), InputValues.Values.data(), InputNames.size(), OutputNamePointers.data(),
                               OutputNamePointers.size(), OutputValues.Values.data()),
                       "ONNX Runtime could not run the model", &Error))
        return false;
    // Outputs are checked and copied one after another. When a later one fails, the earlier
    // buffers have already been written, so a false result doesn't mean the caller's memory is
    // unchanged.
    for (size_t Index = 0; Index < Outputs.size(); ++Index)
    {
        OrtC::TensorInfo* Info = nullptr;
        int ElementType = 0;
        std::vector<int64> Shape;
        if (!Api.Succeeded(Api.GetTensorTypeAndShape(OutputValues.Values[Index], &Info), "GetTensorTypeAndShape", &Error))
            return false;
        const bool bRead = ReadTensorInfo(Api, Info, ElementType, Shape, Error);
        // Unlike the view read in ReadSignature, this description belongs to the caller, so it is
        // released before the result is looked at.
        Api.ReleaseTensorTypeAndShapeInfo(Info);
        if (!bRead)
            return false;
        const int64 Count = ElementCount(Shape);
        void* Data = nullptr;
        if (ElementType != OrtC::ElementTypeFloat || Count < 0 || !Outputs[Index].Data || Outputs[Index].SizeInBytes != uint64(Count) * sizeof(float))
        {
            Error = FString::Printf("the model's output '%s' does not fit the buffer bound to it", OutputNames[Index].c_str());
            return false;
        }
        if (!Api.Succeeded(Api.GetTensorMutableData(OutputValues.Values[Index], &Data), "GetTensorMutableData", &Error))
            return false;
        // The source memory belongs to the output value, which OutputValues releases on return, so
        // the copy has to happen here.
        std::memcpy(Outputs[Index].Data, Data, size_t(Outputs[Index].SizeInBytes));
    }
    return true;
}
