/*
 * Compares formatter output with exact expected text, mostly through tables whose inputs sit where
 * the layout changes: zero, one digit, the last scaled value and negatives. Tests of the byte
 * helpers build their input from hex text and include empty data, a start outside the data and a
 * length that runs past it. The input is streamed into the table checks, so a failure shows which
 * row broke.
 */
#include "core/device/formatters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hex.h"

namespace mvr::device {
namespace {

struct IntCase {
    int v;
    std::string expected;
};

TEST(FormattersTest, TenthsUnitAcrossRanges) {
    // Values 0 to 9999 are shown in tenths. From 10000 on, and below zero, the number is printed
    // unscaled: 9999 gives "999.9 V" but 10000 gives "10000 V" and -5 gives "-5 V".
    const std::vector<IntCase> cases = {
        {0, "0.0 V"},      {1, "0.1 V"},       {5, "0.5 V"},       {9, "0.9 V"},
        {10, "1.0 V"},     {45, "4.5 V"},      {99, "9.9 V"},      {100, "10.0 V"},
        {345, "34.5 V"},   {999, "99.9 V"},    {1000, "100.0 V"},  {2345, "234.5 V"},
        {9999, "999.9 V"}, {10000, "10000 V"}, {23456, "23456 V"}, {-5, "-5 V"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTenthsUnit(c.v, 'V'), c.expected) << c.v;
    // The unit is printed as given after one blank, so it need not be a letter.
    EXPECT_EQ(FormatTenthsUnit(24, '('), "2.4 (");
}

TEST(FormattersTest, HundredthsUnitAcrossRanges) {
    // Zero is a case of its own here: it gives "0 V", not "0.00 V", while 5 already has both
    // decimals as "0.05 V".
    const std::vector<IntCase> cases = {
        {0, "0 V"},        {5, "0.05 V"},      {9, "0.09 V"},     {10, "0.10 V"},
        {45, "0.45 V"},    {99, "0.99 V"},     {100, "1.00 V"},   {345, "3.45 V"},
        {999, "9.99 V"},   {1000, "10.00 V"},  {2345, "23.45 V"}, {5350, "53.50 V"},
        {9999, "99.99 V"}, {10000, "10000 V"}, {-5, "-5 V"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatHundredthsUnit(c.v, 'V'), c.expected) << c.v;
}

TEST(FormattersTest, TenthsWithoutUnit) {
    const std::vector<IntCase> cases = {
        {0, "0.0"},      {5, "0.5"},      {45, "4.5"},      {345, "34.5"},
        {2345, "234.5"}, {9999, "999.9"}, {10000, "10000"}, {-5, "-5"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTenths(c.v), c.expected) << c.v;
}

TEST(FormattersTest, TenthsPadded) {
    // Scaling stops at 999 here, so 1000 is printed whole. Scaled values have two digits before
    // the point, 48 giving "04.8", while 0 and -5 are filled with blanks to three characters.
    const std::vector<IntCase> cases = {
        {0, "  0"},    {1, "00.1"},    {5, "00.5"},    {9, "00.9"},      {10, "01.0"},
        {45, "04.5"},  {48, "04.8"},   {99, "09.9"},   {100, "10.0"},    {345, "34.5"},
        {999, "99.9"}, {1000, "1000"}, {2345, "2345"}, {12345, "12345"}, {-5, " -5"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTenthsPadded(c.v), c.expected) << c.v;
}

TEST(FormattersTest, DecimalAndZeroPadded) {
    struct Case {
        int v, width;
        std::string decimalPadded, zeroPadded;
    };
    // The two paddings differ for negatives. With -5 and width 3, the first pads the digits behind
    // the sign to "-005", four characters, and the second pads the whole text to "0-5". Width is a
    // minimum: 123 at width 2 is not cut.
    const std::vector<Case> cases = {
        {7, 2, "07", "07"},     {123, 2, "123", "123"},    {7, 3, "007", "007"}, {0, 2, "00", "00"},
        {-5, 3, "-005", "0-5"}, {1234, 3, "1234", "1234"}, {5, 1, "5", "5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDecimalPadded(c.v, c.width), c.decimalPadded) << c.v << "," << c.width;
        EXPECT_EQ(FormatZeroPadded(c.v, c.width), c.zeroPadded) << c.v << "," << c.width;
    }
}

TEST(FormattersTest, HexDigitsAndBytesToHex) {
    EXPECT_EQ(FormatHexDigits(0x1A, 4), "001A");
    EXPECT_EQ(FormatHexDigits(0, 4), "0000");
    EXPECT_EQ(FormatHexDigits(0xFFFF, 4), "FFFF");
    // Too many digits lose the high end: 0xABCD at width 2 keeps "CD".
    EXPECT_EQ(FormatHexDigits(0xABCD, 2), "CD");
    EXPECT_EQ(FormatHexDigits(0xfe, 2), "FE");
    EXPECT_EQ(BytesToHex(test::Hex("FE")), "FE");
    EXPECT_EQ(BytesToHex(test::Hex("00 1a 2B ff")), "001A2BFF");
    EXPECT_EQ(BytesToHex({}), "");
    std::string line = "<7> ";
    // Appending must leave the text already in the line untouched.
    AppendBytesHex(line, test::Hex("00 9c Ff"));
    EXPECT_EQ(line, "<7> 009CFF");
}

TEST(FormattersTest, Signed) {
    // The low 16 bits are read as two's complement, so 0xFFFB is 65531 - 65536 = -5. Zero and
    // positive values carry a plus sign.
    const std::vector<IntCase> cases = {
        {0, "+0"},      {5, "+5"},      {0x7FFF, "+32767"}, {0x8000, "-32768"},
        {0xFFFB, "-5"}, {0xFFFF, "-1"}, {0xFF83, "-125"},   {125, "+125"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSigned(c.v), c.expected) << c.v;
}

TEST(FormattersTest, AddressesAndFlags) {
    // Octets are padded to two digits, not three: 1 becomes "01" and 192 stays as it is.
    EXPECT_EQ(FormatDottedQuad(192, 168, 1, 10), "192.168.01.10");
    EXPECT_EQ(FormatDottedQuad(10, 0, 0, 1), "10.00.00.01");
    EXPECT_EQ(FormatDottedQuad(255, 255, 255, 0), "255.255.255.00");
    const auto mac = test::Hex("00 1A 2B 3C 4D 5E");
    // The span has a fixed length of six, so the vector behind it must hold exactly the six bytes
    // counted here.
    EXPECT_EQ(FormatMacText(std::span<const std::uint8_t, 6>(mac.data(), 6)), "00.1A.2B.3C.4D.5E");
    // A register address is two words, high byte first and without padding: 0xC0A8 gives 192.168.
    EXPECT_EQ(FormatRegisterAddress(0x0A00, 0x0001), "10.0.0.1");
    EXPECT_EQ(FormatRegisterAddress(0xC0A8, 0x320A), "192.168.50.10");

    // Bits 1, 2 and 4 each add a word with a trailing blank. Higher bits add nothing, so 0xF8
    // gives empty text.
    const std::vector<std::pair<int, std::string>> flags = {
        {0, ""},         {1, "Get "},          {2, "Set "},      {4, "Trap "},
        {3, "Get Set "}, {7, "Get Set Trap "}, {5, "Get Trap "}, {0xF8, ""}};
    for (const auto& [f, text] : flags)
        EXPECT_EQ(FormatAccessFlags(static_cast<std::uint8_t>(f)), text) << f;
}

TEST(FormattersTest, ExtractFieldTextMapsCharactersAndStaysInside) {
    struct Case {
        std::string elements;  // hex
        int start;
        std::string expected;
    };
    // The byte at start is the length and the text follows it. In the first row, start 2 finds
    // length 4 and then reads 41 42 2D 31.
    const std::vector<Case> cases = {
        {"00 00 04 41 42 2D 31", 2, "AB 1"},  // hyphen becomes a blank
        {"03 2E B0 7A", 0, " /z"},            // full stop blank, 0xB0 slash
        {"0A 30 39 41 5A 61 7A 2F 3A 40 5B", 0, "09AZaz////"},
        {"05 60 7B 7F 80 FF", 0, "/////"},
        {"04 00 1F 20 23", 0, "    "},  // control codes, blank, number sign
        {"00 41 42", 0, ""},            // length 0
        {"09 41 42", 0, "AB"},          // length beyond the elements
        {"02 41 42", 5, ""},            // start beyond the elements
        {"02 41 42", -1, ""},
        {"06 EA B0 80 ED 95 9C", 0, "//////"},  // Korean UTF-8 shows only slashes
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractFieldText(test::Hex(c.elements), c.start), c.expected) << c.elements;
}

TEST(FormattersTest, PackBigEndianAndCutHead) {
    // The extra parentheses keep the commas of the array type and its values from splitting the
    // macro's arguments.
    EXPECT_EQ(PackBigEndian16(0x1234), (std::array<std::uint8_t, 2>{0x12, 0x34}));
    EXPECT_EQ(PackBigEndian16(10), (std::array<std::uint8_t, 2>{0x00, 0x0A}));
    EXPECT_EQ(PackBigEndian16(65535), (std::array<std::uint8_t, 2>{0xFF, 0xFF}));

    // These calls share one string and must stay in order, since CutHead removes what it returns.
    // Asking for 10 characters when four are left returns those four and empties the string.
    std::string s = "ABCDEF";
    EXPECT_EQ(CutHead(s, 2), "AB");
    EXPECT_EQ(s, "CDEF");
    EXPECT_EQ(CutHead(s, 0), "");
    EXPECT_EQ(s, "CDEF");
    EXPECT_EQ(CutHead(s, 10), "CDEF");
    EXPECT_EQ(s, "");
    EXPECT_EQ(CutHead(s, 1), "");
}

}  // namespace
}  // namespace mvr::device
