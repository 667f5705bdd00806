#pragma once

// UInputBehaviorSet: the behaviours one source (a tool, a gizmo, an interaction) offers to the
// input router, each tagged with the object it serves and a group name. IInputBehaviorSource is
// what the router registers.

#include "InputBehavior.h"

#include <vector>

class UInputBehaviorSet : public UObject
{
    OBJECT_BODY(UInputBehaviorSet, UObject)

    struct FBehaviorInfo
    {
        TObjectPtr<UInputBehavior> Behavior;
        void* Source = nullptr;
        FString Group;
    };

    /** Adds the behaviour (held strongly) for Source; adding one that is already here does nothing. */
    void Add(UInputBehavior* Behavior, void* Source = nullptr, const FString& GroupName = FString());
    /** Adds every behaviour of another set with its source and group. */
    void Add(const UInputBehaviorSet* OtherSet);
    /** False when the behaviour was not here. */
    bool Remove(UInputBehavior* Behavior);
    bool RemoveBySource(void* Source);
    void RemoveAll() { Behaviors.clear(); }

    bool IsEmpty() const { return Behaviors.empty(); }
    int32 Num() const { return static_cast<int32>(Behaviors.size()); }
    const std::vector<FBehaviorInfo>& GetBehaviors() const { return Behaviors; }
    bool Contains(const UInputBehavior* Behavior) const;

private:
    std::vector<FBehaviorInfo> Behaviors;
};

class IInputBehaviorSource
{
public:
    virtual ~IInputBehaviorSource() = default;
    /** The behaviours to route input to; may change between events. */
    virtual const UInputBehaviorSet* GetInputBehaviors() const = 0;
};
