#pragma once

// FModelGrid_GridDeltaChange: one undo step of the ModelGrid editor, owning the cells before and
// after of every key one stroke, gizmo drag or shape edit touched. Undo and redo write them back
// through the editor's edit machine. The change expires once its editor is gone (the tool ended),
// since the working grid it belongs to no longer exists.

#include "InteractiveToolChange.h"
#include "ZorvaneGrid/ModelGridEditor.h"

#include <memory>

class FModelGrid_GridDeltaChange : public FToolCommandChange
{
public:
    std::unique_ptr<ZV::ModelGridDelta> Delta;

    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    /** True when Object is no running ModelGrid editor. */
    bool HasExpired(UObject* Object) const override;
    FString ToString() const override { return "FModelGrid_GridDeltaChange"; }

private:
    void ApplyDelta(UObject* Object, bool bRevert);
};
