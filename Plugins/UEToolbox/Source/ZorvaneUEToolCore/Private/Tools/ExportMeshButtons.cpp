// The export tools' shared button groups and axis presets.

#include "Tools/ExportMeshButtons.h"

void ZVExportMeshButtons::AddExportActions(FZVActionButtonGroup& Group, const char* TextNamespace)
{
    Group.PresentationSize = 10;
    Group.PresentationValues = {6.0, 6.0, 4.0, 5.0, 4.0, 2.0, 3.0, 3.0};
    // The first argument is the command that comes back through the target's OnAction, so renaming
    // it here means changing OnExportButton as well. The label and tooltip can change freely.
    Group.AddAction("ExportToFolder", NSLOCTEXT(TextNamespace, "ExportToFolder", "Export To Folder"),
                    NSLOCTEXT(TextNamespace, "ExportToFolderTooltip",
                              "Export the meshes to a folder, with filenames based on Actor/Component names"));
    Group.AddAction("ExportToFile", NSLOCTEXT(TextNamespace, "ExportToFile", "Export To File"),
                    NSLOCTEXT(TextNamespace, "ExportToFileTooltip",
                              "Export the meshes to a specific Filename. Multiple meshes will "
                              "automatically be combined if necessary"));
}

void ZVExportMeshButtons::AddPresetActions(FZVActionButtonGroup& Group, const char* TextNamespace)
{
    // Removes earlier entries, so filling the same group again does not double the buttons.
    Group.Actions.clear();
    Group.PresentationSize = 8;
    Group.PresentationValues = {4.0, 4.0, 2.0, 3.0, 2.0, 1.0, 3.0, 3.0};
    // The commands "Maya", "Max" and "ZBrush" are what ParsePresetCommand looks up; the label
    // shown may differ, as it does for the first two.
    Group.AddAction("Maya", NSLOCTEXT(TextNamespace, "MayaPreset", "Maya/Houdini"),
                    NSLOCTEXT(TextNamespace, "MayaPresetTooltip",
                              "Configure for Maya, Houdini, Marmoset, Substance, Godot, Roblox, Minecraft (RHS/YUp)"));
    Group.AddAction("Max", NSLOCTEXT(TextNamespace, "MaxPreset", "Max/Blender"),
                    NSLOCTEXT(TextNamespace, "MaxPresetTooltip", "Configure for Max, Blender, Sketchup (RHS/ZUp)"));
    Group.AddAction("ZBrush", NSLOCTEXT(TextNamespace, "ZBrushPreset", "ZBrush"),
                    NSLOCTEXT(TextNamespace, "ZBrushPresetTooltip", "Configure for ZBrush, Unity, C4D, Lightwave (LHS/ZUp)"));
}

std::optional<EExportPreset> ZVExportMeshButtons::ParsePresetCommand(const FString& Command)
{
    for (const auto& [Name, Preset] : {std::pair{"Maya", EExportPreset::Maya}, std::pair{"Max", EExportPreset::Max},
                                       std::pair{"ZBrush", EExportPreset::ZBrush}})
    {
        // Case is ignored, so "maya" also finds Maya.
        if (StringUtil::EqualsIgnoreCase(Command, Name))
            return Preset;
    }
    return std::nullopt;
}

void ZVExportMeshButtons::ApplyPreset(EExportPreset Preset, EExportMeshToolUpMode& UpTransform,
                                      EExportMeshHandedMode& HandedTransform)
{
    // Each preset writes both settings, so nothing of the preset before it stays behind: Max after
    // Maya puts the up axis back to Unmodified. Units and scale are not touched.
    switch (Preset)
    {
    // Unreal is left-handed with Z up, so a right-handed target with Y up needs both changes.
    case EExportPreset::Maya:
        UpTransform = EExportMeshToolUpMode::ZUpToYUp;
        HandedTransform = EExportMeshHandedMode::LHStoRHS;
        break;
    // Z stays up, and only the handedness differs from Unreal.
    case EExportPreset::Max:
        UpTransform = EExportMeshToolUpMode::Unmodified;
        HandedTransform = EExportMeshHandedMode::LHStoRHS;
        break;
    // The handedness stays as in Unreal, and only the up axis is turned.
    case EExportPreset::ZBrush:
        UpTransform = EExportMeshToolUpMode::ZUpToYUp;
        HandedTransform = EExportMeshHandedMode::Unmodified;
        break;
    }
}
