/*
 * Registers the settings class with the GameUserSettings config, marks FieldOfView as saved there,
 * and sets the resolution that applies before any is loaded.
 */
#include "ModelGridAppUserSettings.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UModelGridAppUserSettings, "ZVModelGridApp")
    CLASS_CONFIG(GameUserSettings)
    OBJECT_PROPERTY(FieldOfView, CPF_Config)
END_OBJECT_CLASS()

UModelGridAppUserSettings::UModelGridAppUserSettings()
{
    ResolutionSizeX = 1024;
    ResolutionSizeY = 768;
}

void UModelGridAppUserSettings::ApplyNonResolutionSettings()
{
    UGameUserSettings::ApplyNonResolutionSettings();
}
