#pragma once

// The main menu bar of the interface frame: File, Edit, Scene, View, the registered app menus, the
// scene file's name, and the Debug menu at the right edge.

#include "FrameworkUI/ZVInterfaceFrame.h"

class UZVToolUISubsystem;

/** Draws the bar with Dear ImGui's main menu bar; nothing when the bar cannot be opened. */
void DrawApplicationMenuBar(UZVToolUISubsystem& UI);

/** The recorder SetMainMenuItemRecorder installed, or null. */
std::vector<FZVMenuItemRect>* GetMainMenuItemRecorder();
