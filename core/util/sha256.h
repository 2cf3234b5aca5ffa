#pragma once
// SHA-256 (FIPS 180-4), for integrity fields of files the tools write.
#include <string>
#include <string_view>

namespace mvr::util {

// Lower-case hex digest of `data`.
std::string Sha256Hex(std::string_view data);

}  // namespace mvr::util
