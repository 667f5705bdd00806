#pragma once

// The two button groups both export tools show, "Export To Folder" / "Export To File" and the axis
// presets, and what a preset button does. Each tool keeps its own button target and routes the
// commands named here to its own actions.

#include "CoreMinimal.h"
#include "PropertyTypes/ActionButtonGroup.h"
#include "Tools/ExportMeshTransform.h"

#include <optional>

namespace ZVExportMeshButtons
{
/** The export commands, in panel order, with their texts in the localisation namespace
    TextNamespace (the calling tool's); Target is left to the caller. */
void AddExportActions(FZVActionButtonGroup& Group, const char* TextNamespace);
/** The preset commands, likewise; the group's previous actions go (restored settings bring the
    buttons of an earlier run). */
void AddPresetActions(FZVActionButtonGroup& Group, const char* TextNamespace);

/** The preset a command names, case-insensitively; none for any other text. */
std::optional<EExportPreset> ParsePresetCommand(const FString& Command);
/** Sets the up axis and handedness that Preset stands for. */
void ApplyPreset(EExportPreset Preset, EExportMeshToolUpMode& UpTransform, EExportMeshHandedMode& HandedTransform);
} // namespace ZVExportMeshButtons
