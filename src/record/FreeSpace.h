#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnok {

// What a recording leaves free on the save folder's filesystem by default, so
// that the system and the file's own indexes still find room.
constexpr std::uint64_t kDefaultDiskReserve = 256ull << 20;
// A reserve beyond any disk: larger ones are a typing error.
constexpr int kMostReserveMiB = 1 << 30;

// Bytes an ordinary program may still write on the filesystem of `folder`;
// nothing when that cannot be told (the folder is gone).
std::optional<std::uint64_t> freeBytes(const std::string& folder);
// The whole size of the filesystem holding `folder`; nothing when that
// cannot be told. A reserve past it can never be kept.
std::optional<std::uint64_t> diskBytes(const std::string& folder);

// True when `bytes` more still leave the reserve free. A folder whose free
// space cannot be told is not refused here: writing to it reports why.
bool roomFor(const std::string& folder, std::uint64_t reserve, std::uint64_t bytes = 0);

}  // namespace varnok
