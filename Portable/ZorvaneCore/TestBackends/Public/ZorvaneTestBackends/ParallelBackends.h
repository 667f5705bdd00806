#pragma once

#include "ZorvaneCore/ParallelFor.h"

#include <memory>

namespace ZV::Testing
{

// Backend running loops with oneTBB's parallel_for and tasks on a oneTBB task group.
std::unique_ptr<IParallelForBackend> MakeTbbBackend();
// Backend running every loop on the calling thread in ascending order; tasks run inside LaunchTask.
std::unique_ptr<IParallelForBackend> MakeSerialBackend();

// Register the backend under id 0, the default, replacing whichever was there.
void UseTbbBackend();
void UseSerialBackend();

} // namespace ZV::Testing
