#pragma once

// The hook through which the tool subsystem reports tool events to the application. The default
// hook ignores every event.

class FText;
class UInteractiveTool;
namespace ZV
{
class ResultMessages;
}

class IZVToolEventHook
{
public:
    virtual ~IZVToolEventHook() = default;

    /** Reserved for hosts that show a tool's messages; no tool reports through it. */
    virtual void OnToolMessage(UInteractiveTool* Tool, const FText& Message) = 0;
    /** Reserved for hosts that follow a tool's settings; no tool reports through it. */
    virtual void OnToolPropertiesChanged(UInteractiveTool* Tool) = 0;
    /** A tool finished its Setup. */
    virtual void OnToolSetup(UInteractiveTool* Tool) = 0;
    /** An export finished; the messages come sorted by decreasing severity. */
    virtual void OnMeshesExported(ZV::ResultMessages& Messages) = 0;
    /** A tool is shutting down. */
    virtual void OnToolShutdown(UInteractiveTool* Tool) = 0;
};

class FZVDefaultToolEventHook : public IZVToolEventHook
{
public:
    void OnToolMessage(UInteractiveTool*, const FText&) override {}
    void OnToolPropertiesChanged(UInteractiveTool*) override {}
    void OnToolSetup(UInteractiveTool*) override {}
    void OnMeshesExported(ZV::ResultMessages&) override {}
    void OnToolShutdown(UInteractiveTool*) override {}
};
