#pragma once

#include "controls/LocalTime.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnok {

// The index's clock (see EventRecords.h): the local time's fields counted
// as seconds since 1970-01-01 00:00 as if they were UTC, milliseconds as the
// fraction.
double localSeconds(const LocalTime& time);

// The time a file's stamp names, "2008-03-05(09-07-03)"; nothing for
// anything else.
std::optional<double> stampSeconds(std::string_view stamp);

inline constexpr std::int64_t kDaySeconds = 24 * 60 * 60;

// The first second of a day, "2008-03-05"; nothing for anything else.
std::optional<std::int64_t> dayStart(std::string_view day);

}  // namespace varnok
