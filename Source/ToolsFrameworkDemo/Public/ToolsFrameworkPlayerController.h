#pragma once

// AToolsFrameworkPlayerController: the application's player controller; the engine's behaviour as it is.

#include "GameFramework/PlayerController.h"

class AToolsFrameworkPlayerController : public APlayerController
{
    OBJECT_BODY(AToolsFrameworkPlayerController, APlayerController)
};
