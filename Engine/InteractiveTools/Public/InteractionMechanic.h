#pragma once

// UInteractionMechanic: a reusable piece of a tool's interaction (a plane the user moves, a way of
// snapping) that the tool sets up on itself, forwards its frames to and shuts down when it ends.

#include "ToolContextInterfaces.h"
#include "UObject/ObjectGlobals.h"

class UInteractiveTool;

class UInteractionMechanic : public UObject
{
    OBJECT_BODY(UInteractionMechanic, UObject)

    /** Remembers the tool (not owned; the tool owns the mechanic). */
    virtual void Setup(UInteractiveTool* ParentTool) { ParentToolPtr = ParentTool; }
    virtual void Shutdown() { ParentToolPtr = nullptr; }
    virtual void Render(IToolsContextRenderAPI* RenderAPI) { (void)RenderAPI; }
    virtual void Tick(float DeltaTime) { (void)DeltaTime; }

    UInteractiveTool* GetParentTool() const { return ParentToolPtr; }

private:
    UInteractiveTool* ParentToolPtr = nullptr;
};
