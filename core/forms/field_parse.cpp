/*
 * Converts typed field text to numbers in two layers. The parse functions return an empty optional
 * on bad text; the read functions call them, add the range limits and turn a failure into an error
 * that carries the field name and the text as typed. Blanks and tabs around a number are dropped,
 * while those inside it make it fail.
 */
#include "core/forms/field_parse.h"

#include <charconv>
#include <cmath>

namespace mvr::forms {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<long long> parseInteger(std::string_view text) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Eighteen digits fit a long long, so the loop cannot overflow. The sign is already off and
    // does not count, but leading zeros do. A lone sign leaves s empty and fails.
    if (s.empty() || s.size() > 18) return std::nullopt;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

std::optional<double> parseReal(std::string_view text) {
    std::string_view s = trimmed(text);
    // from_chars does not accept a leading plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    // Only digits, point, sign and exponent: from_chars would also take "inf" and "nan".
    for (char c : s) {
        const bool allowed =
            (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+';
        if (!allowed) return std::nullopt;
    }
    double v = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v);
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "1.2.3". A value too large for a double, such as "1e999", comes back as an error code.
    if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Takes one to eight digits of either case; the limit of one octet is applied in readHexOctet. No
// sign is accepted, so a result is never negative.
std::optional<long long> parseHex(std::string_view text) {
    std::string_view s = trimmed(text);
    if (s.empty() || s.size() > 8) return std::nullopt;
    long long v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

// Empty parts are kept: "10..1" gives "10", "" and "1", and an empty text gives one empty part.
std::vector<std::string> splitText(std::string_view text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        // After a trailing separator start equals the text's size; find then reports nothing and
        // substr yields the last, empty part.
        start = at + 1;
    }
}

FormResult<long long> readInteger(const std::string& field, const std::string& text) {
    if (auto v = parseInteger(text)) return *v;
    return ConversionError{field, text, "is not a valid integer value"};
}

FormResult<double> readReal(const std::string& field, const std::string& text) {
    if (auto v = parseReal(text)) return *v;
    return ConversionError{field, text, "is not a valid number"};
}

FormResult<std::uint8_t> readOctet(const std::string& field, const std::string& text) {
    auto v = parseInteger(text);
    // The lower bound is needed because parseInteger accepts a sign; "+7" and "007" both read as
    // 7.
    if (!v || *v < 0 || *v > 255) {
        return ConversionError{field, text, "is not a valid octet (0 to 255)"};
    }
    return static_cast<std::uint8_t>(*v);
}

FormResult<std::uint8_t> readHexOctet(const std::string& field, const std::string& text) {
    auto v = parseHex(text);
    if (!v || *v > 0xFF) {
        return ConversionError{field, text, "is not a valid hexadecimal octet (00 to FF)"};
    }
    return static_cast<std::uint8_t>(*v);
}

FormResult<std::uint16_t> readRegisterValue(const std::string& field, const std::string& text) {
    auto v = parseInteger(text);
    if (!v) return ConversionError{field, text, "is not a valid integer value"};
    // Separate from the test above so that "70000" is reported as out of range and "7x" as no
    // integer.
    if (*v < 0 || *v > 0xFFFF) return ConversionError{field, text, "is out of range (0 to 65535)"};
    return static_cast<std::uint16_t>(*v);
}

}  // namespace mvr::forms
