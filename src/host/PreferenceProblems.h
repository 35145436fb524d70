#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnok {

// Why a value typed in 偏好設定 cannot serve, in the window's language;
// empty when it can. Each field's caption is said beside it, not here.

// An empty address turns MQTT off, and an empty name means this machine's.
std::string mqttAddressProblem(const std::string& url);
std::string mqttNameProblem(const std::string& name);
// A program is a full path or a name found on PATH, and must be one that
// can be started; empty means none (or the default messenger). Looks at
// the disk, on the caller's thread.
std::string programProblem(const std::string& program);
// A reserve past the size of the disk holding the save folder could never
// be kept free; a disk whose size cannot be told refuses nothing.
std::string reserveProblem(int mib, std::optional<std::uint64_t> diskBytes);

// The address with any password in it hidden, for a refused one to stay
// on screen.
std::string passwordHidden(const std::string& url);

}  // namespace varnok
