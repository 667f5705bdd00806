#pragma once

// UInteractiveTool: the base of every tool. The tool manager builds a tool, calls Setup, then every
// frame Tick (which polls the property watchers and calls OnTick), Render and DrawHUD, routes
// input to the behaviours the tool added, and finally calls Shutdown with how the tool ended.

#include "InputBehaviorSet.h"
#include "InteractiveToolActionSet.h"
#include "InteractiveToolPropertySet.h"
#include "ToolContextInterfaces.h"

#include <memory>
#include <vector>

class FCanvas;
class FProperty;
class UInteractiveToolManager;

enum class EToolShutdownType
{
    /** A tool without accept and cancel ended. */
    Completed = 0,
    Accept = 1,
    Cancel = 2,
};

/** Which pointer a tool runs on; a mouse only has the left (also called mouse) side. */
enum class EToolSide
{
    Left = 1,
    Mouse = 1,
    Right = 2,
};

struct FInteractiveToolInfo
{
    FText ToolDisplayName;
};

class UInteractiveTool : public UObject, public IInputBehaviorSource
{
    OBJECT_BODY(UInteractiveTool, UObject)

    UInteractiveTool();

    virtual void Setup() {}
    /** Called once when the tool ends; Accept should commit, Cancel undo what the tool previewed. */
    virtual void Shutdown(EToolShutdownType ShutdownType) { (void)ShutdownType; }
    virtual void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
    {
        (void)Canvas;
        (void)RenderAPI;
    }
    virtual void Render(IToolsContextRenderAPI* RenderAPI) { (void)RenderAPI; }
    /** Polls the enabled property sets' watchers, then OnTick. */
    virtual void Tick(float DeltaTime);
    virtual void OnTick(float DeltaTime) { (void)DeltaTime; }

    virtual bool HasCancel() const { return false; }
    virtual bool HasAccept() const { return false; }
    virtual bool CanAccept() const { return false; }

    /** A property of one of the tool's property sets was changed by the user interface (both may be null). */
    virtual void OnPropertyModified(UObject* PropertySet, FProperty* Property)
    {
        (void)PropertySet;
        (void)Property;
    }

    /** Tells listeners that the tool itself changed values of PropertySet (the user interface did not),
        so that panels and other views can follow. */
    void NotifyOfPropertyChangeByTool(UInteractiveToolPropertySet* PropertySet) const
    {
        OnPropertyModifiedDirectlyByTool.Broadcast(PropertySet);
    }
    /** Sent by NotifyOfPropertyChangeByTool with the changed property set. */
    mutable TMulticastDelegate<void(UObject*)> OnPropertyModifiedDirectlyByTool;

    // Input behaviours.
    /** Adds a behaviour that the tool serves (held by the tool's behaviour set). */
    virtual void AddInputBehavior(UInputBehavior* Behavior, void* Source = nullptr);
    virtual void RemoveInputBehaviorsBySource(void* Source);
    const UInputBehaviorSet* GetInputBehaviors() const override { return InputBehaviors; }

    // Property sets.
    /** Adds a settings object to the tool's list (held by the tool). */
    virtual void AddToolPropertySource(UObject* PropertyObject);
    virtual void AddToolPropertySource(UInteractiveToolPropertySet* PropertySet);
    virtual bool RemoveToolPropertySource(UInteractiveToolPropertySet* PropertySet);
    /** Puts NewPropertySet in CurPropertySet's place; false when CurPropertySet is not listed. */
    virtual bool ReplaceToolPropertySource(UInteractiveToolPropertySet* CurPropertySet,
                                           UInteractiveToolPropertySet* NewPropertySet);
    /** Shows or hides a property set; disabled sets are not watched. False when it is not listed. */
    virtual bool SetToolPropertySourceEnabled(UInteractiveToolPropertySet* PropertySet, bool bEnabled);
    /** The settings objects in the order added; only the enabled ones unless bEnabledOnly is false. */
    virtual std::vector<UObject*> GetToolProperties(bool bEnabledOnly = true) const;

    // Actions.
    /** Registers the tool's keyboard actions; called once, the first time the action set is asked for. */
    virtual void RegisterActions(FInteractiveToolActionSet& ActionSet) { (void)ActionSet; }
    FInteractiveToolActionSet* GetActionSet();
    /** Runs a registered action; false when the id names none. */
    bool ExecuteAction(int32 ActionID);

    /** The manager the tool was built in (its outer). */
    UInteractiveToolManager* GetToolManager() const;

    virtual FInteractiveToolInfo GetToolInfo() const { return DefaultToolInfo; }
    void SetToolDisplayName(const FText& DisplayName) { DefaultToolInfo.ToolDisplayName = DisplayName; }

protected:
    TObjectPtr<UInputBehaviorSet> InputBehaviors;
    std::vector<TObjectPtr<UObject>> ToolPropertyObjects;

private:
    std::unique_ptr<FInteractiveToolActionSet> ToolActionSet;
    FInteractiveToolInfo DefaultToolInfo;
};
