// The scene's ModelGrid editor: new grids become grid scene objects, and an undo or redo reaching
// history older than the tool ends the tool before it steps.

#include "Tools/ModelGridEditor/RuntimeModelGridEditorTool.h"

#include "InteractiveToolManager.h"
#include "MeshScene/ModelGridSO.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "UObject/Reflection.h"
#include "ZorvaneGrid/ModelGrid.h"

#define LOCTEXT_NAMESPACE "UModelGridEditorTool"

BEGIN_OBJECT_CLASS(URuntimeModelGridEditorTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

namespace
{
// Gives null when the tools subsystem does not exist, so callers test the result before they use
// it.
USceneHistoryManager* GetSceneHistory()
{
    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    return Tools ? Tools->GetSceneHistory() : nullptr;
}
} // namespace

void URuntimeModelGridEditorTool::Setup()
{
    Super::Setup();
    if (USceneHistoryManager* History = GetSceneHistory())
    {
        TWeakObjectPtr<URuntimeModelGridEditorTool> WeakThis(this);
        // The barrier takes the serial the next transaction will get, so steps recorded from here
        // on count as the tool's own and everything before them is older history. The callback
        // holds a weak pointer, because the history manager may still keep it when the tool object
        // is gone.
        History->SetOlderHistoryBarrier(USceneHistoryManager::GetNextTransactionSerial(), [WeakThis] {
            if (WeakThis.IsValid())
                WeakThis->EndBeforeOlderHistoryMoves();
        });
    }
}

void URuntimeModelGridEditorTool::Shutdown(EToolShutdownType ShutdownType)
{
    // The barrier is cleared before the base class shuts down, so from then on a step into older
    // history no longer calls into this tool.
    if (USceneHistoryManager* History = GetSceneHistory())
        History->ClearOlderHistoryBarrier();
    Super::Shutdown(ShutdownType);
}

void URuntimeModelGridEditorTool::EndBeforeOlderHistoryMoves()
{
    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    // The call below ends whichever tool is active, so without this test a barrier hit while
    // another tool is active would end that one.
    if (!Tools || Tools->GetActiveTool() != this)
        return;
    GetToolManager()->DisplayMessage(LOCTEXT("EndedByOlderHistory", "The grid editor ended: undo and redo now reach steps made before it started."),
                                     EToolMessageLevel::UserMessage);
    Tools->CancelOrCompleteActiveTool(true);
}

AZVModelGridActor* URuntimeModelGridEditorTool::EmitNewGridActor(const ZV::ModelGrid& Grid, const FTransform& Placement)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
        return nullptr;
    UModelGridSO* Object = Scene->CreateModelGridSO(
        [&Grid, &Placement](UModelGridSO* NewObject) {
            // The caller's grid is const and only borrowed, so its cells are copied into a local
            // grid that can then be moved into the new object.
            ZV::ModelGrid Copy;
            Copy.CopyFrom(Grid);
            NewObject->SetGrid(std::move(Copy));
            NewObject->SetTransform(Placement);
        },
        -1);
    return Object ? Object->GetGridActor() : nullptr;
}

#undef LOCTEXT_NAMESPACE
