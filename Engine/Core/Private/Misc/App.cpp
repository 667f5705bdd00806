/*
 * Holds process-wide application state: project name, focus, frame times and an exit request. The
 * two flags are atomic and can be set from another thread; the name and times are plain values
 * that need outside coordination.
 */
#include "Misc/App.h"

#include "Logging/Log.h"

#include <atomic>

namespace
{
FString& ProjectName()
{
    static FString Name = "Qelmark2";
    return Name;
}
std::atomic<bool> GHasFocus{true};
double GDeltaTime = 1.0 / 60.0;
double GCurrentTime = 0.0;
std::atomic<bool> GExitRequested{false};
}

const FString& FApp::GetProjectName()
{
    // Returns the live string, so a later SetProjectName changes what the caller's reference
    // shows.
    return ProjectName();
}

void FApp::SetProjectName(const FString& Name)
{
    ProjectName() = Name;
}

bool FApp::HasFocus()
{
    return GHasFocus.load();
}

void FApp::SetHasFocus(bool bFocus)
{
    GHasFocus = bFocus;
}

double FApp::GetDeltaTime()
{
    return GDeltaTime;
}

void FApp::SetDeltaTime(double Seconds)
{
    GDeltaTime = Seconds;
}

double FApp::GetCurrentTime()
{
    return GCurrentTime;
}

void FApp::SetCurrentTime(double Seconds)
{
    GCurrentTime = Seconds;
}

void RequestEngineExit(const char* Reason)
{
    UE_LOG(LogTemp, Log, "Engine exit requested (reason: %s)", Reason ? Reason : "");
    // Sets a flag and returns; callers must poll IsEngineExitRequested.
    GExitRequested = true;
}

bool IsEngineExitRequested()
{
    return GExitRequested.load();
}

void ResetEngineExitRequest()
{
    GExitRequested = false;
}
