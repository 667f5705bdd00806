/*
 * Reads and writes the scene's view settings, which live in the class default object and are saved
 * to config. Each setter goes through StoreAndSave, which reports whether the value really
 * changed. Only then do shading, colour, wireframe and boundary setters refresh the scene's
 * materials, and the gizmo setters broadcast to their listeners. The grid setter just stores its
 * value.
 */
#include "MeshScene/ZVSceneSettings.h"

#include "MeshScene/ZVSceneSubsystem.h"

#include "UObject/Reflection.h"

IMPLEMENT_ENUM(EZVMeshColorOverrideMode, "RuntimeToolsSystem", None, FaceGroups)

BEGIN_OBJECT_CLASS(UZVSceneSettings, "RuntimeToolsSystem")
    CLASS_CONFIG(ZorvaneSceneSettings)
    OBJECT_PROPERTY(bFlatShading, CPF_Config)
    OBJECT_PROPERTY(MeshColorOverrideMode, CPF_Config)
    OBJECT_PROPERTY(bShowWireframe, CPF_Config)
    OBJECT_PROPERTY(bShowBoundaries, CPF_Config)
    OBJECT_PROPERTY(bShowSelectedObjectsGizmo, CPF_Config)
    OBJECT_PROPERTY(ActiveGizmoCoordSystem, CPF_Config)
    OBJECT_PROPERTY(bShowGrid, CPF_Config)
    OBJECT_PROPERTY(LastSceneFolder, CPF_Config)
    OBJECT_PROPERTY(RecentFilesList, CPF_Config)
END_OBJECT_CLASS()

namespace
{
// Can be null as far as the getters are concerned: each one tests it and otherwise returns a fixed
// fallback.
const UZVSceneSettings* Settings()
{
    return GetDefault<UZVSceneSettings>();
}

void ApplyToScene()
{
    // Without a published scene the setting is still stored and saved; only the refresh is left
    // out.
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
    {
        Scene->ApplyViewSettingsToMaterials();
    }
}

/** Stores Value into Field of the settings object and saves; false when nothing changed. */
template <typename T>
bool StoreAndSave(T UZVSceneSettings::*Field, T Value)
{
    UZVSceneSettings* Mutable = GetMutableDefault<UZVSceneSettings>();
    // Comparing first spares a config write and a needless refresh when a control sends the same
    // value again.
    if (!Mutable || Mutable->*Field == Value)
    {
        return false;
    }
    Mutable->*Field = Value;
    // Saved before the setter notifies anyone, so listeners that read the settings already see the
    // new value.
    Mutable->SaveConfig();
    return true;
}
}

bool UZVSceneSettings::GetFlatShading() { return Settings() ? Settings()->bFlatShading : true; }
bool UZVSceneSettings::GetShowWireframe() { return Settings() ? Settings()->bShowWireframe : true; }
bool UZVSceneSettings::GetShowBoundaries() { return Settings() ? Settings()->bShowBoundaries : true; }
bool UZVSceneSettings::GetShowGrid() { return Settings() ? Settings()->bShowGrid : true; }
bool UZVSceneSettings::GetShowSelectedObjectsGizmo() { return Settings() ? Settings()->bShowSelectedObjectsGizmo : true; }

EZVMeshColorOverrideMode UZVSceneSettings::GetMeshColorOverrideMode()
{
    return Settings() ? Settings()->MeshColorOverrideMode : EZVMeshColorOverrideMode::None;
}

EToolContextCoordinateSystem UZVSceneSettings::GetActiveGizmoCoordSystem()
{
    return Settings() ? Settings()->ActiveGizmoCoordSystem : EToolContextCoordinateSystem::Local;
}

void UZVSceneSettings::SetFlatShading(bool bEnable)
{
    if (StoreAndSave(&UZVSceneSettings::bFlatShading, bEnable))
    {
        ApplyToScene();
    }
}

void UZVSceneSettings::SetMeshColorOverrideMode(EZVMeshColorOverrideMode Mode)
{
    if (StoreAndSave(&UZVSceneSettings::MeshColorOverrideMode, Mode))
    {
        ApplyToScene();
    }
}

void UZVSceneSettings::SetShowWireframe(bool bShow)
{
    if (StoreAndSave(&UZVSceneSettings::bShowWireframe, bShow))
    {
        ApplyToScene();
    }
}

void UZVSceneSettings::SetShowBoundaries(bool bShow)
{
    if (StoreAndSave(&UZVSceneSettings::bShowBoundaries, bShow))
    {
        ApplyToScene();
    }
}

void UZVSceneSettings::SetShowGrid(bool bShow)
{
    // The result is ignored because nothing is notified from here; whoever draws the grid has to
    // read GetShowGrid.
    StoreAndSave(&UZVSceneSettings::bShowGrid, bShow);
}

void UZVSceneSettings::SetShowSelectedObjectsGizmo(bool bShow)
{
    if (StoreAndSave(&UZVSceneSettings::bShowSelectedObjectsGizmo, bShow))
    {
        OnGizmoSettingsModified().Broadcast();
    }
}

void UZVSceneSettings::SetActiveGizmoCoordSystem(EToolContextCoordinateSystem CoordSystem)
{
    if (StoreAndSave(&UZVSceneSettings::ActiveGizmoCoordSystem, CoordSystem))
    {
        OnGizmoSettingsModified().Broadcast();
    }
}

TMulticastDelegate<void()>& UZVSceneSettings::OnGizmoSettingsModified()
{
    // Created on first use and shared by all callers, so listeners can bind before any setting has
    // changed.
    static TMulticastDelegate<void()> Delegate;
    return Delegate;
}
