// The sculpt tool's stroke and cancel records: each step keeps the shared applied flag true to what
// it just wrote into the mesh.

#include "SculptStrokeChange.h"

void FSculptStrokeChange::Apply(UObject* Object)
{
    Stroke->Change->Apply(Object);
    Stroke->bApplied = true;
}

void FSculptStrokeChange::Revert(UObject* Object)
{
    Stroke->Change->Revert(Object);
    Stroke->bApplied = false;
}

void FSculptCancelChange::Apply(UObject* Object)
{
    for (const std::shared_ptr<FSculptStrokeRecord>& Stroke : NewestFirst)
    {
        Stroke->Change->Revert(Object);
        Stroke->bApplied = false;
    }
}

void FSculptCancelChange::Revert(UObject* Object)
{
    for (auto It = NewestFirst.rbegin(); It != NewestFirst.rend(); ++It)
    {
        (*It)->Change->Apply(Object);
        (*It)->bApplied = true;
    }
}
