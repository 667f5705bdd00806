// UZVCSharpSubsystem: starting the runtime, binding the repair and the round trip of one repair.

#include "ZVCSharpSubsystem.h"

#include "Engine/Engine.h"
#include "GeometryBuffersConversion.h"
#include "NativeMeshAutoRepair.h"
#include "UObject/Reflection.h"

#include <vector>

BEGIN_OBJECT_CLASS(UZVCSharpSubsystem, "CSharpContainerPlugin")
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

namespace
{
// Shared by all instances and read by EnsureRuntime until an entry is bound or a failure is
// recorded; changing it later has no effect on that instance.
FString LibraryDirectory;

const char* const StartFailedText =
    "Qelmark could not start its C# runtime (host context failed to load).\n\nFeatures that rely on C# (such as "
    "Mesh AutoRepair) are unavailable.\n\nTry installing the .NET 8 Runtime and restart the app (see the Qelmark "
    "website for details)\n\n";
const char* const BindFailedText =
    "Qelmark started its C# runtime but could not bind the required functions.\n\nFeatures that rely on C# (such "
    "as Mesh AutoRepair) are unavailable.\n\nTry installing the .NET 8 Runtime and restart the app (see the "
    "Qelmark website for details)\n\n";

// Runs inside the repair call: the blob it gets lives only until it returns.
void ReceiveRepairResult(const FGeometryBlobSpan* Result, void* Context)
{
    auto* Receiver = static_cast<FAutoRepairCallbackContext*>(Context);
    // Leaving early keeps bResultArrived at 0, which RunAutoRepair reports as a failed repair.
    if (!Receiver || !Result || Result->Size < 0 || (Result->Size > 0 && !Result->Data))
        return;
    // Decoded into a local mesh first, so a blob that does not read or holds no triangles leaves
    // the caller's output untouched.
    FDynamicMesh3 Mesh;
    if (!GeometryBuffersToMesh(Result->Data, Result->Size, Mesh) || Mesh.TriangleCount() == 0)
        return;
    // Set before Output is looked at: a caller that passes no output still learns that the repair
    // succeeded.
    Receiver->bResultArrived = 1;
    if (Receiver->Output)
        *Receiver->Output = std::move(Mesh);
}
} // namespace

UZVCSharpSubsystem::~UZVCSharpSubsystem()
{
    Host.reset();
    OnRuntimeError.Clear();
}

UZVCSharpSubsystem* UZVCSharpSubsystem::Get()
{
    return GEngine ? GEngine->GetEngineSubsystem<UZVCSharpSubsystem>() : nullptr;
}

void UZVCSharpSubsystem::SetLibraryDirectory(const FString& Directory)
{
    LibraryDirectory = Directory;
}

const FString& UZVCSharpSubsystem::GetLibraryDirectory()
{
    return LibraryDirectory;
}

void UZVCSharpSubsystem::FailRuntime(const FString& Text)
{
    // Set before the broadcast, so a listener that asks for the runtime again gets false at once
    // instead of starting a second attempt.
    bRuntimeFailed = true;
    OnRuntimeError.Broadcast(Text);
}

bool UZVCSharpSubsystem::EnsureRuntime()
{
    if (bRuntimeFailed)
        return false;
    // The bound entry doubles as the "already started" mark, for the managed and the native repair
    // alike.
    if (AutoRepairMeshFn)
        return true;
    // Must come before the host is initialised: a missing hosting library selects the native
    // repair, while a failure after this point is reported and lasting.
    if (!DotNetHosting::HasHostingLibrary(LibraryDirectory))
    {
        // No runtime is installed here: the native repair keeps the feature working.
        AutoRepairMeshFn = &NativeAutoRepairMeshEntry;
        bNativeRepair = true;
        return true;
    }
    if (!DotNetHosting::InitializeDotNetHost(LibraryDirectory, Host))
    {
        FailRuntime(StartFailedText);
        return false;
    }
    // The names are assembly, namespace, class, method and the delegate type nested in the class.
    // A null Host takes the same path as a failed binding.
    AutoRepairMeshFn = Host ? reinterpret_cast<FAutoRepairMeshFn>(Host->BindManagedFunction(
                                  "ZVToolCoreSharp", "ZVToolCore", "ZVMeshOps", "AutoRepairMesh", "AutoRepairMesh_defn"))
                            : nullptr;
    if (!AutoRepairMeshFn)
    {
        FailRuntime(BindFailedText);
        return false;
    }
    return true;
}

bool UZVCSharpSubsystem::RunAutoRepair(const FDynamicMesh3& Input, FDynamicMesh3* Output,
                                       const FAutoRepairMeshOptions& Options)
{
    if (!EnsureRuntime())
        return false;
    std::vector<uint8> Blob;
    bool bCompacted = false;
    if (!MeshToGeometryBuffers(Input, Blob, bCompacted))
        return false;
    // The span only borrows Blob's bytes, so Blob must stay alive and unchanged until the entry
    // returns.
    const FGeometryBlobSpan Span{Blob.data(), int64(Blob.size())};
    // Version keeps its default of 1; the other fields are copied one by one because the record is
    // packed and the caller's options are not.
    FAutoRepairOptionsRecord Record;
    Record.RepairTolerance = Options.RepairTolerance;
    Record.MinEdgeLength = Options.MinEdgeLength;
    Record.ErosionIterations = Options.ErosionIterations;
    Record.RemoveMode = Options.RemoveMode;
    // Lives on this stack frame, so the callback has to run before the entry returns.
    FAutoRepairCallbackContext Context;
    Context.Output = Output;
    int32 Status = 0;
    AutoRepairMeshFn(&Span, &ReceiveRepairResult, &Context, &Record, &Status);
    // Success is a mesh that came back: a repair that returned nothing has not repaired anything.
    return Context.bResultArrived != 0;
}

bool EnsureCSharpRuntime()
{
    UZVCSharpSubsystem* Subsystem = UZVCSharpSubsystem::Get();
    return Subsystem && Subsystem->EnsureRuntime();
}

bool RunAutoRepairMesh(const FDynamicMesh3& Input, FDynamicMesh3* Output, const FAutoRepairMeshOptions& Options)
{
    UZVCSharpSubsystem* Subsystem = UZVCSharpSubsystem::Get();
    return Subsystem && Subsystem->RunAutoRepair(Input, Output, Options);
}
