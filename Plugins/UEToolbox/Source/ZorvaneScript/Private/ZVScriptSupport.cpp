// The script libraries' warnings; see ZVScriptSupport.h.

#include "ZVScriptSupport.h"

#include "ZorvaneLog.h"

namespace ZVScript
{
// Logs the script libraries' warnings under one category, each line led by the function name the
// caller passes in; these helpers only log, so the caller itself still has to return.
void WarnTargetGridNull(const char* Function)
{
    UE_LOG(LogZorvane, Warning, "[ZVScript:%s] Target Grid is null", Function);
}

void WarnTargetMeshNull(const char* Function)
{
    UE_LOG(LogZorvane, Warning, "[ZVScript:%s] Target Mesh is null", Function);
}

void WarnParameterNull(const char* Function, const char* Parameter)
{
    UE_LOG(LogZorvane, Warning, "[ZVScript:%s] %s is null", Function, Parameter);
}

void WarnDelegateUnbound(const char* Function, const char* Parameter)
{
    UE_LOG(LogZorvane, Warning, "[ZVScript:%s] Delegate %s is not bound, returning", Function, Parameter);
}

// Message is an argument and not the format, so percent signs in it print as they are.
void WarnMessage(const char* Function, const char* Message)
{
    UE_LOG(LogZorvane, Warning, "[ZVScript:%s] %s", Function, Message);
}
} // namespace ZVScript
