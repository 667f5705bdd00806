/*
 * Keeps one list of tickable objects, which join on construction and leave on destruction, and
 * ticks them in list order. The mutex is held for the whole pass, so other threads wait to create
 * or destroy tickables. It is recursive because a Tick may do either on its own thread.
 */
#include "Tickable.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
struct FTickableList
{
    std::recursive_mutex Mutex;
    std::vector<FTickableGameObject*> Objects;  // null entries are objects destroyed while ticking
    int32 TickDepth = 0;

    static FTickableList& Get()
    {
        static FTickableList* List = new FTickableList();  // outlives static tickables
        return *List;
    }
};
}

FTickableGameObject::FTickableGameObject()
{
    FTickableList& List = FTickableList::Get();
    std::lock_guard Lock(List.Mutex);
    List.Objects.push_back(this);
}

FTickableGameObject::~FTickableGameObject()
{
    FTickableList& List = FTickableList::Get();
    std::lock_guard Lock(List.Mutex);
    const auto Found = std::find(List.Objects.begin(), List.Objects.end(), this);
    if (Found != List.Objects.end())
    {
        // Erasing during a pass would shift later objects under the running index, so the slot is
        // only cleared.
        if (List.TickDepth > 0)
        {
            *Found = nullptr;
        }
        else
        {
            List.Objects.erase(Found);
        }
    }
}

void FTickableGameObject::TickObjects(float DeltaTime)
{
    FTickableList& List = FTickableList::Get();
    std::unique_lock Lock(List.Mutex);
    ++List.TickDepth;
    // The count is fixed up front, so objects created during a pass wait for the next one.
    // Indexing survives the reallocation they may cause.
    const size_t Count = List.Objects.size();
    for (size_t Index = 0; Index < Count; ++Index)
    {
        FTickableGameObject* Object = List.Objects[Index];
        if (!Object)
        {
            continue;
        }
        const ETickableTickType Type = Object->GetTickableTickType();
        if (Type == ETickableTickType::Never || (Type == ETickableTickType::Conditional && !Object->IsTickable()))
        {
            continue;
        }
        Object->Tick(DeltaTime);
    }
    // Only the outermost pass compacts the list, as outer loops still hold indices into it.
    if (--List.TickDepth == 0)
    {
        std::erase(List.Objects, nullptr);
    }
}
