#pragma once

// Scratch arrays for the import's passes over millions of corners and vertices: the engine's unfilled
// arrays (Util/UnfilledArray.h), never zeroed, each page first touched by the pass that writes it, and
// its ReleaseInBackground, which returns them to the system off the thread that waits for the import.

#include "Util/UnfilledArray.h"

namespace ZVMeshImportUtils
{
using UE::Geometry::AdviseHugePages;
using UE::Geometry::MakeUnfilledArray;
using UE::Geometry::ReleaseInBackground;
using UE::Geometry::TUnfilledArray;
} // namespace ZVMeshImportUtils
