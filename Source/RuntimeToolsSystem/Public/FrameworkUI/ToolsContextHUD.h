#pragma once

// AToolsContextHUD: the tools framework's HUD. Once per interface frame it follows the canvas's DPI
// scale for the camera controls and lets the active tool, then the gizmos, draw their HUD elements
// on the canvas with a render interface for the current view. The canvas is drawn over the scene
// and beneath every interface window, through Dear ImGui's background draw list.

#include "GameFramework/HUD.h"

/** The canvas's DPI scale as of the last HUD pass (1 at start); camera controls scale their input by
    it. Written only by the HUD pass. The one display scale of the process as tools see it. */
extern float GToolsDPIScale;

class AToolsContextHUD : public AHUD
{
    OBJECT_BODY(AToolsContextHUD, AHUD)

    /** Logs and stores a changed DPI scale, runs the base pass, then the tool manager's and the gizmo
        manager's HUD drawing when the tools framework has a context actor with a player controller
        and the engine has a game viewport. */
    void DrawHUD() override;
};

/** One HUD pass inside a begun ImGui frame: gives HUD a canvas at DisplayScale (the window's content
    scale; non-positive counts as 1), runs its DrawHUD and draws the canvas's items on the background
    draw list. */
void RunToolsContextHUDPass(AToolsContextHUD& HUD, float DisplayScale);
