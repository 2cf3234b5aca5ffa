/*
 * Translates between the controller's system record and the texts and numbers of the site dialog.
 * Reading turns record bytes into display strings and an optional date; writing checks the fields
 * one after another, returns an error for the first bad one, and packs the rest into a single
 * frame. Both directions split the serial number the same way, two digits of prefix and six of
 * number, so a displayed serial can be written back.
 */
#include "core/forms/site_settings.h"

#include "core/device/formatters.h"
#include "core/forms/field_parse.h"
#include "core/link/requests.h"

namespace mvr::forms {

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    // Century years are leap only when divisible by 400: 2000 has a February 29, 2100 does not.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Only lowers: April 31 becomes 30, while a day below 1 passes through unchanged.
int clampDay(int year, int month, int day) {
    const int last = daysInMonth(year, month);
    return day > last ? last : day;
}

SiteDisplay displaySystemInfo(const device::SystemInfo& info) {
    namespace si = device::sysinfo;
    SiteDisplay d;
    d.firmware = "V" + device::FormatTenthsUnit(info[si::kFirmwareVersion], '(') +
                 std::to_string(info[si::kFirmwareYear]) + "-" +
                 std::to_string(info[si::kFirmwareMonth]) + "-" +
                 std::to_string(info[si::kFirmwareDay]) + ")";
    d.hardware = std::to_string(info[si::kHardwareVersion]);
    const int prefix = info[si::kSerialPrefix];
    // Three values, high one first: 0, 0, 123 give 123, padded below to "000123".
    const int number = info[si::kSerialNumber] << 16 | info[si::kSerialNumber + 1] << 8 |
                       info[si::kSerialNumber + 2];
    std::string six = std::to_string(number);
    if (six.size() < 6) six.insert(0, 6 - six.size(), '0');
    d.serial = std::to_string(prefix / 10 % 10) + std::to_string(prefix % 10) + six;

    const int y = info[si::kInstallYear], m = info[si::kInstallMonth], dd = info[si::kInstallDay];
    if (y != 0 || m != 0 || dd != 0) {
        // The record holds years since 2000, so 5 must become "2005" and 25 "2025".
        d.yearText = (y > 9 ? "20" : "200") + std::to_string(y);
        d.manufactured = CalendarDate{2000 + y, m, dd};
    }
    return d;
}

FormResult<Frame> buildSiteFrame(const SiteForm& form) {
    auto hw = readInteger("edtHVersion", form.hardware);
    if (!hw) return hw.error();
    if (hw.value() < 0 || hw.value() > 99) {
        return ConversionError{"edtHVersion", form.hardware, "is not a hardware version (0 to 99)"};
    }
    const std::string& sn = form.serial;
    bool digits = sn.size() == 8;
    for (char c : sn) digits = digits && c >= '0' && c <= '9';
    if (!digits) return ConversionError{"edtSN", sn, "is not a serial number of eight digits"};

    if (form.year.empty()) return ConversionError{"spinedtYear", "", "has no year"};
    auto year = readInteger("spinedtYear", form.year);
    if (!year) return year.error();
    if (year.value() < 2001 || year.value() > 2999) {
        return ConversionError{"spinedtYear", form.year, "is out of range (2001 to 2999)"};
    }
    if (form.monthIndex < 0 || form.monthIndex > 11) {
        return ConversionError{"cbMonth", "", "has no month selected"};
    }
    const int month = form.monthIndex + 1;
    // Runs after the year and month checks because the limit depends on both.
    if (form.day < 1 || form.day > daysInMonth(static_cast<int>(year.value()), month)) {
        return ConversionError{"EngCalendar1", std::to_string(form.day),
                               "is not a day of the month"};
    }
    bool printable = form.panelPassword.size() == kPanelPasswordLength;
    for (char c : form.panelPassword) printable = printable && c >= 0x20 && c < 0x7F;
    // The text itself is a secret: never echoed into the error message.
    if (!printable) {
        return ConversionError{"edtLcdPassword", "", "must hold six printable characters"};
    }

    // The digit check above keeps stoi from throwing; at most 999999 (0x0F423F), the number fits
    // the three bytes below. "25000123" gives prefix byte 25, then 00 00 7B.
    const int number = std::stoi(sn.substr(2));
    Frame data = {0x01,
                  0x02,
                  static_cast<std::uint8_t>(hw.value()),
                  0x00,
                  0x00,
                  0x00,
                  static_cast<std::uint8_t>(year.value() % 100),
                  static_cast<std::uint8_t>(month),
                  static_cast<std::uint8_t>(form.day),
                  static_cast<std::uint8_t>((sn[0] - '0') * 10 + (sn[1] - '0')),
                  static_cast<std::uint8_t>(number >> 16),
                  static_cast<std::uint8_t>(number >> 8),
                  static_cast<std::uint8_t>(number)};
    // Thirteen bytes plus the six password characters make the record's 19 (0x13) bytes.
    data.insert(data.end(), form.panelPassword.begin(), form.panelPassword.end());
    return link::PrivateFrame(link::code(link::Function::SystemRecord), data);
}

}  // namespace mvr::forms
