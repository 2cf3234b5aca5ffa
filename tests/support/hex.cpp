/*
 * Converts between readable hex text and bytes for test fixtures. Parsing pairs digits as they
 * come and throws on malformed text, so a typing slip in a fixture ends the test instead of giving
 * wrong bytes.
 */
#include "tests/support/hex.h"

#include <stdexcept>

namespace mvr::test {
namespace {
int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::vector<std::uint8_t> Hex(std::string_view text) {
    std::vector<std::uint8_t> out;
    // -1 means no digit is waiting for its partner. Blanks leave it alone, so "0 1" also gives the
    // one byte 0x01.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '|') continue;
        const int n = nibble(c);
        if (n < 0) throw std::invalid_argument("bad hex digit in test fixture");
        if (high < 0) {
            high = n;
        } else {
            // For "6D", high is 6 and n is 13: 6 * 16 + 13 = 109 = 0x6D.
            out.push_back(static_cast<std::uint8_t>(high * 16 + n));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("odd number of hex digits in test fixture");
    return out;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}
}  // namespace mvr::test
