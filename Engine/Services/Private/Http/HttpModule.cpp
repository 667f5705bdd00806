// The HTTP module: one curl manager for the process, pumped by the core ticker.

#include "Http/HttpModule.h"

#include "Containers/Ticker.h"
#include "CurlHttpManager.h"
#include "CurlHttpRequest.h"

#include <mutex>

CURLcode EnsureCurlGlobalInit()
{
    // A local static is initialised once even if several threads arrive first, so later callers
    // only read the stored result, a failure code included.
    static const CURLcode Result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return Result;
}

FHttpModule& FHttpModule::Get()
{
    static FHttpModule Module;
    return Module;
}

FHttpModule::FHttpModule() : Manager(std::make_unique<FCurlHttpManager>())
{
    // The callback captures this, so the module has to outlive its ticks. Manager already exists
    // here, because the initialiser list runs before the constructor body.
    FTSTicker::GetCoreTicker().AddTicker("HttpModule", 0.0f, [this](float) {
        Tick();
        return true;
    });
}

FHttpModule::~FHttpModule() = default;

FHttpRequestPtr FHttpModule::CreateRequest()
{
    return std::make_shared<FCurlHttpRequest>(*Manager);
}

void FHttpModule::Tick()
{
    Manager->Tick();
}

void FHttpModule::WaitForActivity(int32 Milliseconds)
{
    Manager->WaitForActivity(Milliseconds);
}

int32 FHttpModule::NumRunningRequests() const
{
    return Manager->NumRunning();
}
