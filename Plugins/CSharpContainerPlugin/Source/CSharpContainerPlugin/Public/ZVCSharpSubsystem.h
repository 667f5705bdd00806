#pragma once

// UZVCSharpSubsystem: the .NET runtime that runs the managed mesh repair, started on the first repair
// and kept until the process ends, and RunAutoRepairMesh, through which tools call the repair.
//
// The runtime is looked for in the library folder (its hosting library, runtime configuration and the
// repair assembly lie there). A folder without the hosting library means no runtime is installed: the
// repair then runs natively (NativeMeshAutoRepair.h) under the same contract. A runtime that is there
// but fails to start or to bind the repair is reported once on OnRuntimeError, and the repair stays
// unavailable for the rest of the process. All calls come from the game thread.

#include "AutoRepairMeshRecords.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "DotNet/DotNetHost.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Subsystems/EngineSubsystem.h"

#include <memory>

/** The caller's repair options; RemoveMode is the value of the repair tool's remove-mode enumeration. */
struct FAutoRepairMeshOptions
{
    double RepairTolerance = 1e-6;
    double MinEdgeLength = 0.0001;
    int32 ErosionIterations = 5;
    int32 RemoveMode = 0;
};

class UZVCSharpSubsystem : public UEngineSubsystem
{
    OBJECT_BODY(UZVCSharpSubsystem, UEngineSubsystem)

public:
    ~UZVCSharpSubsystem() override;

    /** The engine's instance; null outside a running engine. */
    static UZVCSharpSubsystem* Get();

    /** True when the repair can be called; starts the runtime (or picks the native repair) on the first call. */
    bool EnsureRuntime();
    /** Runs the repair on Input. True exactly when the repair handed a non-empty mesh back, which then
        replaces *Output (when Output is not null); otherwise *Output is left as it was. */
    bool RunAutoRepair(const UE::Geometry::FDynamicMesh3& Input, UE::Geometry::FDynamicMesh3* Output,
                       const FAutoRepairMeshOptions& Options);
    /** The repair in use is the native one (no runtime is installed). */
    bool IsUsingNativeRepair() const { return bNativeRepair; }

    std::unique_ptr<FDotNetHost> Host;
    /** Set once starting or binding failed; never cleared. */
    bool bRuntimeFailed = false;
    /** The user-facing text of a failure to start or bind the runtime. */
    TMulticastDelegate<void(const FString&)> OnRuntimeError;

    /** The folder of the runtime's files, set at module start-up (tests point it elsewhere). */
    static void SetLibraryDirectory(const FString& Directory);
    static const FString& GetLibraryDirectory();

private:
    void FailRuntime(const FString& Text);

    FAutoRepairMeshFn AutoRepairMeshFn = nullptr;
    bool bNativeRepair = false;
};

/** UZVCSharpSubsystem::Get()->EnsureRuntime(); false without an engine. */
bool EnsureCSharpRuntime();
/** UZVCSharpSubsystem::Get()->RunAutoRepair(...); false without an engine. */
bool RunAutoRepairMesh(const UE::Geometry::FDynamicMesh3& Input, UE::Geometry::FDynamicMesh3* Output,
                       const FAutoRepairMeshOptions& Options);
