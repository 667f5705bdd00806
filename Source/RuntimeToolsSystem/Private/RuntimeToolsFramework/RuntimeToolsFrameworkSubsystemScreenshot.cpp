#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"

#include "HAL/ConsoleManager.h"
#include "Logging/Log.h"

void URuntimeToolsFrameworkSubsystem::CaptureScreenshot()
{
    // The renderer owns the screenshot files; it registers the command only when it can draw.
    if (!IConsoleManager::Get().ProcessUserConsoleInput("HighResShot"))
    {
        UE_LOG(LogTemp, Warning, "URuntimeToolsFrameworkSubsystem::CaptureScreenshot - No renderer takes screenshots");
    }
}
