#pragma once

namespace ZV
{

// Bound of the empty double box: the largest double below 2^510 (3.351951982485649e153).
inline constexpr double EmptyBoxBoundd = 0x1.fffffffffffffp+509;
// Bound of the empty float box: the largest float below 2^62 (4.6116857e18).
inline constexpr float EmptyBoxBoundf = 0x1.fffffep+61f;
// Stands for an infinite squared radius or distance, and is the parameter a missing ray reports:
// the largest double below 2^512 (1.3407807929942596e154).
inline constexpr double InfiniteDistanceSquared = 0x1.fffffffffffffp+511;
// Far end of a ray parameter range: the largest float below 2^64, held as a double.
inline constexpr double RayParameterFar = 0x1.fffffep+63;
// Lengths at or below this count as zero when building unit directions.
inline constexpr double ZeroLengthTolerance = 2.220446049250313e-16;

} // namespace ZV
