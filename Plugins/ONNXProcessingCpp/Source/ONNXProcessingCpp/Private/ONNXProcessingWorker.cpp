// Background removal on the worker: the weights wait, the model's creation on the game thread,
// the run on the model's 1024 x 1024 buffers and the cut-out image.

#include "ONNXProcessingWorker.h"

#include "ONNXProcessingCppSubsystem.h"
#include "RMBGImageCodec.h"


#include <chrono>
#include <fstream>
#include <iterator>

namespace
{
// The subsystem's IsRuntimeAvailable looks up these same two names before it accepts a request, so
// a name changed here has to change there as well.
const char* const GpuRuntimeName = "NNERuntimeORTDml";
const char* const CpuRuntimeName = "NNERuntimeORTCpu";

// False when the file cannot be opened or a read fails. An empty file gives true with no bytes,
// which leaves the verdict to the runtime's CanCreateModel.
bool ReadWholeFile(const FString& Path, std::vector<uint8>& Bytes)
{
    std::ifstream File(Path.c_str(), std::ios::binary);
    if (!File)
        return false;
    Bytes.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    return !File.bad();
}

/** The named runtime's instance of the model, when the runtime exists, is of Kind and takes it. */
std::shared_ptr<INNEModelInstanceRunSync> TryRuntime(const char* Name, ENNERuntimeKind Kind, const std::vector<uint8>& Bytes)
{
    const std::shared_ptr<INNERuntime> Runtime = FNNERuntimeRegistry::Find(Name);
    if (!Runtime || Runtime->GetKind() != Kind || !Runtime->CanCreateModel(Bytes))
        return nullptr;
    return Runtime->CreateModelInstance(Bytes);
}

// Held by shared pointer in both the worker and the game-thread task, so a task that runs after
// the worker gave up waiting still writes into live memory.
struct FModelSlot
{
    std::shared_ptr<INNEModelInstanceRunSync> Instance;
    FString RuntimeName;
};
} // namespace

FONNXProcessingWorker::FONNXProcessingWorker(FWeightsProgressBroadcast Broadcast)
    : TInferenceWorker<FRemoveBackgroundJob>(LogONNXProcessingCppSubsystem, std::move(Broadcast))
{
}

void FONNXProcessingWorker::Stop()
{
    // The base is stopped before the lock is taken: a wait that CreateModel registers afterwards
    // then finds the stop request, and one registered earlier is triggered below. Without that
    // trigger StopWorker would block the game thread in Kill while the worker waits for a task
    // that needs the game thread.
    TInferenceWorker<FRemoveBackgroundJob>::Stop();
    FScopeLock Lock(&CreateLock);
    if (ActiveCreateWait)
        ActiveCreateWait->DoneEvent->Trigger();
}

void FONNXProcessingWorker::FreeNativeState()
{
    RunSyncInstance.reset();
}

// Posts one completion on either path. A result that was ready when the stop came is still
// reported as a failure, with an empty image.
void FONNXProcessingWorker::RunJob(FRemoveBackgroundJob& Job)
{
    FImage Result;
    const bool bSuccess = RemoveBackground(Job.Input, Result);
    FinishJob();
    // A job cut short by shut-down still reports, once, that it did not finish.
    if (IsStopRequested() || !bSuccess)
        PostCompletion(std::move(Job.OnComplete), false, FImage());
    else
        PostCompletion(std::move(Job.OnComplete), true, std::move(Result));
}

std::optional<FONNXProcessingWorker::FFileStamp> FONNXProcessingWorker::StampOf(const FString& Path)
{
    // The error-code overloads turn a missing file into nullopt instead of an exception. Two
    // nullopts compare equal, so a file that was missing and still is counts as unchanged.
    std::error_code Error;
    const std::filesystem::path File(Path.c_str());
    FFileStamp Stamp;
    Stamp.Size = std::filesystem::file_size(File, Error);
    if (Error)
        return std::nullopt;
    Stamp.Time = std::filesystem::last_write_time(File, Error);
    if (Error)
        return std::nullopt;
    return Stamp;
}

bool FONNXProcessingWorker::EnsureModel()
{
    if (RunSyncInstance)
        return true;
    const FString Path = UMLWeightsDownloaderSubsystem::GetWeightFilePath(UONNXProcessingCppSubsystem::WeightFileName);
    if (bModelLoadFailed)
    {
        // A failed load is not repeated on the same file; a replaced file gets another try.
        if (StampOf(Path) == FailedFileStamp)
            return false;
        bModelLoadFailed = false;
    }
    // A failed download does not set bModelLoadFailed, so the next job waits for the weights
    // again.
    if (!WaitForWeights({{UONNXProcessingCppSubsystem::WeightFileURL(), UONNXProcessingCppSubsystem::WeightFileName}}))
    {
        if (!IsStopRequested())
            UE_LOG(LogONNXProcessingCppSubsystem, Error, "RMBG weights download failed");
        return false;
    }
    // Shared because the game-thread task reads the bytes and may outlive this call when a stop
    // ends the wait early.
    auto Bytes = std::make_shared<std::vector<uint8>>();
    bool bCreated = false;
    if (!ReadWholeFile(Path, *Bytes))
        UE_LOG(LogONNXProcessingCppSubsystem, Error, "failed to read RMBG model file: %s", Path.c_str());
    else if (!(bCreated = CreateModel(std::move(Bytes))) && !IsStopRequested())
        UE_LOG(LogONNXProcessingCppSubsystem, Error, "failed to create NNE instance for RMBG");
    // A stop is not held against the file; a failed read, creation or input shape is, together
    // with the file's size and time.
    if (!bCreated && !IsStopRequested())
    {
        bModelLoadFailed = true;
        FailedFileStamp = StampOf(Path);
    }
    return bCreated;
}

bool FONNXProcessingWorker::CreateModel(std::shared_ptr<std::vector<uint8>> Bytes)
{
    auto Wait = std::make_shared<FWeightsWaitState>();
    auto Slot = std::make_shared<FModelSlot>();
    {
        // The wait is registered before the stop request is checked; the other way round, a stop
        // arriving between the two steps would find nothing to trigger.
        FScopeLock Lock(&CreateLock);
        ActiveCreateWait = Wait;
    }
    if (IsStopRequested())
        Wait->DoneEvent->Trigger();
    else
        AsyncTask(ENamedThreads::GameThread, [Wait, Slot, Bytes] {
            // The CPU runtime is tried only when the GPU one is absent, refuses the model or
            // yields no instance.
            for (const auto& [Name, Kind] : {std::pair{GpuRuntimeName, ENNERuntimeKind::Gpu}, std::pair{CpuRuntimeName, ENNERuntimeKind::Cpu}})
                if ((Slot->Instance = TryRuntime(Name, Kind, *Bytes)))
                {
                    Slot->RuntimeName = Name;
                    Wait->bSucceeded = true;
                    break;
                }
            // Triggered on failure too, as the worker waits without a time-out.
            Wait->DoneEvent->Trigger();
        });
    Wait->DoneEvent->Wait();
    {
        FScopeLock Lock(&CreateLock);
        ActiveCreateWait.reset();
    }
    // A stop can end the wait before the task has run or while it is filling the slot, so the slot
    // is not read in that case.
    if (!Wait->bSucceeded || IsStopRequested())
        return false;
    RunSyncInstance = Slot->Instance;
    RuntimeName = Slot->RuntimeName;
    if (!RunSyncInstance->SetInputTensorShapes({{1, 3, uint32(RMBG::ModelSize), uint32(RMBG::ModelSize)}}))
    {
        UE_LOG(LogONNXProcessingCppSubsystem, Error, "SetInputTensorShapes failed (runtime=%s)", RuntimeName.c_str());
        // EnsureModel takes any instance for a ready one, so an instance without its input shape
        // must not stay behind.
        RunSyncInstance.reset();
        return false;
    }
    UE_LOG(LogONNXProcessingCppSubsystem, Log, "RMBG-1.4 loaded on runtime '%s'", RuntimeName.c_str());
    return true;
}

bool FONNXProcessingWorker::RemoveBackground(const FImage& Input, FImage& Result)
{
    // Checked before EnsureModel, so that an empty image does not set off a download or a model
    // load.
    if (Input.SizeX < 1 || Input.SizeY < 1 || Input.RawData.empty())
    {
        UE_LOG(LogONNXProcessingCppSubsystem, Error, "RemoveBackground: empty input image");
        return false;
    }
    if (!EnsureModel())
        return false;
    std::vector<float> InputTensor;
    if (!RMBG::Preprocess(Input, InputTensor))
    {
        UE_LOG(LogONNXProcessingCppSubsystem, Error, "RemoveBackground: the input image's bytes do not match its size and format");
        return false;
    }
    // Sized before the run, because the binding passes only a pointer and a length in bytes: 1024
    // * 1024 floats make 4194304 bytes.
    std::vector<float> OutputTensor(size_t(RMBG::PlanePixels), 0.0f);
    const auto Start = std::chrono::steady_clock::now();
    const bool bRan = RunSyncInstance->RunSync({{InputTensor.data(), uint64(InputTensor.size() * sizeof(float))}},
                                               {{OutputTensor.data(), uint64(OutputTensor.size() * sizeof(float))}});
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    if (!bRan)
    {
        UE_LOG(LogONNXProcessingCppSubsystem, Error, "RunSync failed (runtime=%s)", RuntimeName.c_str());
        return false;
    }
    // Takes the original image along with the mask, as the tensor holds only the model-sized
    // version of it.
    if (!RMBG::Postprocess(Input, OutputTensor, Result))
    {
        UE_LOG(LogONNXProcessingCppSubsystem, Error, "RemoveBackground: the mask could not be applied to the image");
        return false;
    }
    UE_LOG(LogONNXProcessingCppSubsystem, Log, "RMBG inference done in %.2f s (runtime=%s, input=%dx%d)", Seconds, RuntimeName.c_str(),
           Input.SizeX, Input.SizeY);
    return true;
}
