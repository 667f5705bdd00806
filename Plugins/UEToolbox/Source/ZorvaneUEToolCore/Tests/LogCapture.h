/*
 * Subscribes to FLogging for the object's lifetime and keeps the lines in arrival order for a test
 * to inspect.
 */
#pragma once

#include "Logging/Log.h"

#include <string>
#include <vector>

// Records the log lines written while it lives.
class FLogCapture : public FOutputDevice
{
public:
    // Registers this very address, so a copy would receive no lines.
    FLogCapture() { FLogging::AddOutputDevice(this); }
    ~FLogCapture() override { FLogging::RemoveOutputDevice(this); }

    void Serialize(const char* Message, ELogVerbosity::Type Verbosity, const FName& Category) override
    {
        Lines.push_back({Message, Verbosity, Category.ToString()});
    }

    struct FLine
    {
        std::string Text;
        ELogVerbosity::Type Verbosity;
        std::string Category;
    };
    std::vector<FLine> Lines;
};
