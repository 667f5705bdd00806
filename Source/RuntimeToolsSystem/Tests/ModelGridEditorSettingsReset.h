#pragma once

// The ModelGrid editor keeps its settings between activations within a process; a test that starts
// the editor clears what earlier tests left, so that every test (and every --gtest_repeat round)
// starts at the defaults.

#include "Tools/ModelGridEditor/ModelGridEditorToolProperties.h"

#include "InteractiveToolPropertySet.h"

inline void ResetModelGridEditorSettings()
{
    for (UClass* Class : {UModelGridEditorToolProperties::StaticClass(), UModelGridEditorTool_ModelProperties::StaticClass(),
                          UModelGridEditorTool_PaintProperties::StaticClass(), UModelGridEditorTool_BrushProperties::StaticClass(),
                          UModelGridEditorTool_ColorProperties::StaticClass(), UModelGridEditorTool_FillLayerProperties::StaticClass(),
                          UModelGridEditorTool_MiscProperties::StaticClass()})
        static_cast<UInteractiveToolPropertySet*>(Class->GetDefaultObject())->CachedPropertiesMap.clear();
}
