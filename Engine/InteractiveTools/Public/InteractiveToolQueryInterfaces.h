#pragma once

// Optional interfaces a tool may implement; callers find them with Cast<I>(Tool).

#include "CoreMinimal.h"

/** Where the camera should look when the user asks to focus while the tool runs. */
class IInteractiveToolCameraFocusAPI
{
public:
    virtual ~IInteractiveToolCameraFocusAPI() = default;
    virtual bool SupportsWorldSpaceFocusBox() { return false; }
    virtual FBox GetWorldSpaceFocusBox() { return FBox(ForceInit); }
    virtual bool SupportsWorldSpaceFocusPoint() { return false; }
    /** False when the ray finds no focus point. */
    virtual bool GetWorldSpaceFocusPoint(const FRay& WorldRay, FVector& PointOut)
    {
        (void)WorldRay;
        (void)PointOut;
        return false;
    }
};

/** Accept and cancel commands that leave a sub-mode of the tool instead of ending it. */
class IInteractiveToolNestedAcceptCancelAPI
{
public:
    virtual ~IInteractiveToolNestedAcceptCancelAPI() = default;
    virtual bool SupportsNestedCancelCommand() { return false; }
    virtual bool CanCurrentlyNestedCancel() { return false; }
    /** True when the command was used up by the tool. */
    virtual bool ExecuteNestedCancelCommand() { return false; }
    virtual bool SupportsNestedAcceptCommand() { return false; }
    virtual bool CanCurrentlyNestedAccept() { return false; }
    virtual bool ExecuteNestedAcceptCommand() { return false; }
};

/** A tool that must not be replaced by starting another one while it runs. */
class IInteractiveToolExclusiveToolAPI
{
public:
    virtual ~IInteractiveToolExclusiveToolAPI() = default;
};
