// The open tracker sessions.

#include "Sam3SessionRegistry.h"


// Keeps at most one session open, with the set guarded by a lock: OpenNew replaces its whole
// content, so for an earlier identifier IsOpen and Close then return false.
int32 FSam3SessionRegistry::OpenNew()
{
    const int32 SessionId = NextSessionId.fetch_add(1);
    FScopeLock Guard(&Lock);
    OpenSessions.clear();
    OpenSessions.insert(SessionId);
    return SessionId;
}

bool FSam3SessionRegistry::Close(int32 SessionId)
{
    FScopeLock Guard(&Lock);
    return OpenSessions.erase(SessionId) > 0;
}

bool FSam3SessionRegistry::IsOpen(int32 SessionId) const
{
    FScopeLock Guard(&Lock);
    return OpenSessions.count(SessionId) > 0;
}

bool FSam3SessionRegistry::AnyOpen() const
{
    FScopeLock Guard(&Lock);
    return !OpenSessions.empty();
}
