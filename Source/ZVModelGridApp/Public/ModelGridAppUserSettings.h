#pragma once

// UModelGridAppUserSettings: the application's user settings, kept in the "GameUserSettings" config
// like the engine's: window mode and resolution (1024 × 768 until the user picks one) and the view's
// field of view.

#include "GameFramework/GameUserSettings.h"

class UModelGridAppUserSettings : public UGameUserSettings
{
    OBJECT_BODY(UModelGridAppUserSettings, UGameUserSettings)

    UModelGridAppUserSettings();

    void ApplyNonResolutionSettings() override;

    /** Degrees; saved in the config. */
    int32 FieldOfView = 45;
};
