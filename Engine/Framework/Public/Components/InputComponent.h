#pragma once

// UInputComponent: the action and axis bindings of a pawn. The application's input layer turns
// keys and mouse motion into named actions and axes and hands them to ProcessAction/ProcessAxis.

#include "Components/ActorComponent.h"

#include <functional>

enum EInputEvent : uint8
{
    IE_Pressed,
    IE_Released,
    IE_Repeat,
    IE_DoubleClick,
    IE_Axis,
};

class UInputComponent : public UActorComponent
{
    OBJECT_BODY(UInputComponent, UActorComponent)

    template <typename UserClass>
    void BindAction(FName ActionName, EInputEvent Event, UserClass* Object, void (UserClass::*Method)())
    {
        ActionBindings.push_back({ActionName, Event, FWeakObjectPtr(Object), [Object, Method] { (Object->*Method)(); }});
    }
    template <typename UserClass>
    void BindAxis(FName AxisName, UserClass* Object, void (UserClass::*Method)(float))
    {
        AxisBindings.push_back({AxisName, FWeakObjectPtr(Object), [Object, Method](float Value) { (Object->*Method)(Value); }});
    }
    /** Runs the bindings of that action and event whose objects are alive; returns how many ran. */
    int32 ProcessAction(FName ActionName, EInputEvent Event);
    int32 ProcessAxis(FName AxisName, float Value);
    void ClearBindings();
    int32 NumActionBindings() const { return static_cast<int32>(ActionBindings.size()); }

private:
    struct FActionBinding
    {
        FName Name;
        EInputEvent Event;
        FWeakObjectPtr Object;
        std::function<void()> Call;
    };
    struct FAxisBinding
    {
        FName Name;
        FWeakObjectPtr Object;
        std::function<void(float)> Call;
    };
    std::vector<FActionBinding> ActionBindings;
    std::vector<FAxisBinding> AxisBindings;
};
