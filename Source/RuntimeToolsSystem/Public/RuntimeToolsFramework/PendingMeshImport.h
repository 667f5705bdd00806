// The import request that the scene's import entry leaves for the "Import Mesh" tool.
// The scene stores a file and the non-interactive flag here, then starts the tool by name;
// the tool's builder takes both over and clears them, so a later start from the palette
// receives no file. Game thread only.
#pragma once

#include "Containers/String.h"

/** File the next "Import Mesh" tool reads without asking; empty when none is pending. */
extern FString PendingImportFilePath;

/** True when the pending import accepts by itself once its first preview exists. */
extern bool bPendingImportNonInteractive;
