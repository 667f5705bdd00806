// Streaming a 1 GiB weight file from a local server through the weights downloader: throughput
// in MB/s and the growth of the process's peak memory, which must stay far below the file's size
// because the body goes straight to the partial file. There is no outside anchor: the figure to
// meet is 200 MB/s.

#include "MLWeightsDownloaderSubsystem.h"

#include "Engine/Engine.h"
#include "HAL/FileManager.h"
#include "Http/HttpModule.h"
#include "LocalHttpServer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
long PeakResidentKB()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

void BM_WeightsDownloadStream(benchmark::State& State)
{
    char Template[] = "/tmp/qelmark-weights-bench-XXXXXX";
    mkdtemp(Template);
    setenv("XDG_DATA_HOME", Template, 1);
    UEngine* Engine = NewObject<UEngine>();
    Engine->AddToRoot();
    GEngine = Engine;
    Engine->InitializeSubsystems();
    FLocalHttpServer Server;
    constexpr int64 Size = int64(1) << 30;
    const long PeakBefore = PeakResidentKB();
    for (auto _ : State)
    {
        IFileManager::Get().Delete(UMLWeightsDownloaderSubsystem::GetWeightFilePath("big.bin").c_str());
        bool bDone = false;
        UMLWeightsDownloaderSubsystem::Get()->RequestDownload(Server.URL("/stream/" + std::to_string(Size)), "big.bin",
                                                             [&](const FMLWeightsDownloadResult& R) {
                                                                 bDone = R.Status == EMLWeightsDownloadStatus::Completed ||
                                                                         R.Status == EMLWeightsDownloadStatus::Failed;
                                                             });
        PumpHttpUntil([&] { return bDone; }, 120);
    }
    State.SetBytesProcessed(State.iterations() * Size);
    State.counters["peak_growth_MB"] = double(PeakResidentKB() - PeakBefore) / 1024.0;
    Engine->DeinitializeSubsystems();
    GEngine = nullptr;
    IFileManager::Get().DeleteDirectory(Template, false, true);
}
BENCHMARK(BM_WeightsDownloadStream)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
