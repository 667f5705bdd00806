/*
 * Defines two program-wide variables, a path and a flag that starts false.
 */
#include "RuntimeToolsFramework/PendingMeshImport.h"

FString PendingImportFilePath;
bool bPendingImportNonInteractive = false;
