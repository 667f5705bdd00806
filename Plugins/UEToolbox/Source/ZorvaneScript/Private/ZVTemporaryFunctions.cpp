// The temporary-mesh functions; see ZVTemporaryFunctions.h.

#include "ZVTemporaryFunctions.h"

#include "Engine/Engine.h"
#include "UObject/Reflection.h"
#include "ZVTemporarySubsystem.h"

// Gives scripts access to a pool of temporary dynamic meshes held by an engine subsystem. Both
// functions look up the pool and forward to it; without one, a request yields null and a return
// does nothing.
BEGIN_OBJECT_CLASS(UZVScriptLibrary_TemporaryFunctions, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(RequestOneFrameTemporaryDynamicMesh)
    OBJECT_STATIC_FUNCTION(ReturnTemporaryDynamicMesh)
END_OBJECT_CLASS()

namespace
{
// Looked up on each call and not cached, so no pointer outlives the engine.
UZVTemporarySubsystem* TemporaryMeshPool()
{
    return GEngine ? GEngine->GetEngineSubsystem<UZVTemporarySubsystem>() : nullptr;
}
} // namespace

UDynamicMesh* UZVScriptLibrary_TemporaryFunctions::RequestOneFrameTemporaryDynamicMesh()
{
    UZVTemporarySubsystem* Pool = TemporaryMeshPool();
    return Pool ? Pool->RequestOneFrameMesh() : nullptr;
}

void UZVScriptLibrary_TemporaryFunctions::ReturnTemporaryDynamicMesh(UDynamicMesh* Mesh)
{
    if (UZVTemporarySubsystem* Pool = TemporaryMeshPool())
        Pool->ReturnMesh(Mesh);
}
