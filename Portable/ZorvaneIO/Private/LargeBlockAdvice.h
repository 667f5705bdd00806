#pragma once

#include <cstddef>

namespace ZV
{

// Asks the system to back the large block [data, data + bytes), which is about to be filled, with
// huge pages where it supports that: readers of big files otherwise spend much of their time in
// page faults of freshly allocated lists. A hint only; small blocks and other systems are left alone.
void AdviseLargeBlock(void* data, std::size_t bytes);

} // namespace ZV
