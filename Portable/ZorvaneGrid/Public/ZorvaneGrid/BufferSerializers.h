#pragma once

#include "ZorvaneCore/DynamicBuffer.h"
#include "ZorvaneCore/UnsafeVector.h"

#include <cstdint>
#include <span>

namespace ZV
{

class ISerializer;

// Record groups that keep the library's buffers in a key/value archive. Every group starts with
// its version record. `key` names the payload record; null selects the default ("Data", or
// "Items" for runs). All functions return false at the first failed record.
//
// The readers take archives from outside: they refuse a stored length above `maxLength` before
// allocating anything, check every count against the records actually read, and on failure leave
// the target as it was.
//
// Element types: store_buffer_rle / restore_buffer_rle and restore_dynamic_buffer serve uint16_t
// and uint64_t (restore_dynamic_buffer also uint32_t); the unsafe_vector pair serves the grid's
// face colour entries.

// Writes `elements` as runs when runs are strictly smaller than the plain bytes (a single element
// is always one run), otherwise plainly:
//   "store_buffer_rle_Version" = 1, "Encoding" (int32: 0 plain, 1 runs), "Length" n,
//   runs: "NumItems" r, "ItemCounts" (r x uint16, each 1..65535), key (r values);
//   plain: key (n elements, absent when n is 0).
template <typename T>
bool store_buffer_rle(std::span<const T> elements, ISerializer& archive, const char* key = nullptr);

// Reads a group written by store_buffer_rle. Runs whose counts do not add up to "Length" are refused.
template <typename T>
bool restore_buffer_rle(dynamic_buffer<T>& target, ISerializer& archive, const char* key, uint64_t maxLength);

// Reads the plain buffer group "dynamic_buffer_Version" (any value), "Length" n, key (n elements,
// absent when n is 0). Kept for reading older archives; nothing writes it.
template <typename T>
bool restore_dynamic_buffer(dynamic_buffer<T>& target, ISerializer& archive, const char* key, uint64_t maxLength);

// Writes "unsafe_vector_Version" = 1, "Length" (the size), key (the elements, absent when empty).
template <typename T>
bool store_unsafe_vector(const unsafe_vector<T>& vector, ISerializer& archive, const char* key = nullptr);

// Reads a group written by store_unsafe_vector. An empty group leaves the vector with no storage.
template <typename T>
bool restore_unsafe_vector(unsafe_vector<T>& target, ISerializer& archive, const char* key, uint64_t maxLength);

} // namespace ZV
