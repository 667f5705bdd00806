#pragma once

// TActorIterator: the live actors of a world that are of class T, in spawn order. It walks a
// snapshot, so spawning or destroying actors while iterating is safe.

#include "Engine/World.h"

template <typename T>
class TActorIterator
{
public:
    explicit TActorIterator(const UWorld* World, UClass* Class = T::StaticClass())
    {
        if (World)
        {
            for (const TObjectPtr<AActor>& Actor : World->GetActors())
            {
                if (IsValid(Actor) && !Actor->IsActorBeingDestroyed() && Actor->IsA(Class))
                {
                    Snapshot.push_back(static_cast<T*>(Actor.Get()));
                }
            }
        }
        Skip();
    }

    explicit operator bool() const { return Index < Snapshot.size(); }
    T* operator*() const { return Snapshot[Index]; }
    T* operator->() const { return Snapshot[Index]; }
    TActorIterator& operator++()
    {
        ++Index;
        Skip();
        return *this;
    }

private:
    void Skip()
    {
        while (Index < Snapshot.size() && !IsValid(Snapshot[Index].Get()))
        {
            ++Index;
        }
    }
    std::vector<TObjectPtr<T>> Snapshot;
    size_t Index = 0;
};
