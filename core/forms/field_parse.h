#pragma once
// Reading numbers from field texts as the engineer typed them.  Surrounding
// blanks are ignored; anything else that is not part of the number fails.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/forms/form_types.h"

namespace mvr::forms {

std::optional<long long> parseInteger(std::string_view text);
std::optional<double> parseReal(std::string_view text);
// Two hexadecimal digits at most ("0A", "a", "FF").
std::optional<long long> parseHex(std::string_view text);

// The text split at every occurrence of sep ("10.0.0.1" -> 4 parts).
std::vector<std::string> splitText(std::string_view text, char sep);

// Conversions that name the field on failure.
FormResult<long long> readInteger(const std::string& field, const std::string& text);
FormResult<double> readReal(const std::string& field, const std::string& text);
// Decimal octet 0-255.
FormResult<std::uint8_t> readOctet(const std::string& field, const std::string& text);
// Hexadecimal octet 00-FF.
FormResult<std::uint8_t> readHexOctet(const std::string& field, const std::string& text);
// A whole number that must fit an unsigned register (0-65535).
FormResult<std::uint16_t> readRegisterValue(const std::string& field, const std::string& text);

}  // namespace mvr::forms
