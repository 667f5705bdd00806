#pragma once

// Collects log lines from every thread so a test can look for the messages users would see.

#include "Logging/Log.h"

#include <mutex>
#include <vector>

class FTestLogCapture : public FOutputDevice
{
public:
    FTestLogCapture() { FLogging::AddOutputDevice(this); }
    ~FTestLogCapture() override { FLogging::RemoveOutputDevice(this); }

    void Serialize(const char* Message, ELogVerbosity::Type, const FName& Category) override
    {
        std::lock_guard Lock(Mutex);
        Lines.push_back(Category.ToString() + ": " + Message);
    }
    int32 Count(const FString& Text) const
    {
        std::lock_guard Lock(Mutex);
        int32 Found = 0;
        for (const FString& Line : Lines)
            Found += Line.find(Text) != FString::npos;
        return Found;
    }

private:
    mutable std::mutex Mutex;
    std::vector<FString> Lines;
};
