#pragma once

// UZVSceneSettings: the user's view preferences for the scene, the last scene folder and the recent
// scene files, kept in the configuration file "ZorvaneSceneSettings". Used through the class default
// object only: every setter that changes a value saves the configuration at once and pushes the
// change into the scene's materials and objects (or tells the tools framework).

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Settings/DeveloperSettings.h"
#include "ToolContextInterfaces.h"

#include <vector>

enum class EZVMeshColorOverrideMode : uint8
{
    None = 0,
    FaceGroups = 1,
};
DECLARE_ENUM(EZVMeshColorOverrideMode);

class UZVSceneSettings : public UDeveloperSettings
{
    OBJECT_BODY(UZVSceneSettings, UDeveloperSettings)

    bool bFlatShading = true;
    EZVMeshColorOverrideMode MeshColorOverrideMode = EZVMeshColorOverrideMode::None;
    bool bShowWireframe = true;
    bool bShowBoundaries = true;
    bool bShowSelectedObjectsGizmo = false;
    EToolContextCoordinateSystem ActiveGizmoCoordSystem = EToolContextCoordinateSystem::Local;
    bool bShowGrid = true;
    FString LastSceneFolder;
    std::vector<FString> RecentFilesList;

    FName GetSectionName() const override { return FName("Zorvane Scene"); }

    // Getters fall back to the defaults of a missing settings object (true, None).
    static bool GetFlatShading();
    static bool GetShowWireframe();
    static bool GetShowBoundaries();
    static bool GetShowGrid();
    static bool GetShowSelectedObjectsGizmo();
    static EZVMeshColorOverrideMode GetMeshColorOverrideMode();
    static EToolContextCoordinateSystem GetActiveGizmoCoordSystem();

    // Setters: no-ops for an unchanged value; otherwise store, save, then follow up.
    static void SetFlatShading(bool bEnable);
    static void SetMeshColorOverrideMode(EZVMeshColorOverrideMode Mode);
    static void SetShowWireframe(bool bShow);
    static void SetShowBoundaries(bool bShow);
    /** The ground grid reads the value every frame: no follow-up. */
    static void SetShowGrid(bool bShow);
    static void SetShowSelectedObjectsGizmo(bool bShow);
    static void SetActiveGizmoCoordSystem(EToolContextCoordinateSystem CoordSystem);

    /** Sent after the gizmo visibility or coordinate system changed, for the tools framework to
        re-apply its scene settings. */
    static TMulticastDelegate<void()>& OnGizmoSettingsModified();
};
