#pragma once
// The main tool's picture of the controller: every value the reply decoders
// took out of the controller's replies, kept until the next reply overwrites
// it.  Only the decoders (reply_decoders.h) write it; views and dialogs read it.
// It is never cleared on disconnect.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/device/alarm_catalogue.h"

namespace mvr::device {

// Last value read of each register, in the status window 0x0000-0x007F and the
// network window 0x1000-0x107F.  Registers outside both windows read as 0 and
// ignore writes.
class RegisterImage {
public:
    static constexpr int kWindowSize = 128;
    static constexpr int kStatusBase = 0x0000;
    static constexpr int kNetworkBase = 0x1000;

    // 0-65535; 0 for a register no reply has written or one outside the windows.
    int get(int address) const;
    // Returns false (and changes nothing) for an address outside the windows.
    bool set(int address, int value);
    static bool contains(int address);

private:
    std::array<std::uint16_t, kWindowSize> status_{};
    std::array<std::uint16_t, kWindowSize> network_{};
};

// Rebuilt on every decode of the status block.
struct StatusTexts {
    static constexpr int kLogValueCount = 13;
    std::string ControllerDateText;  // "2025-08-07"
    std::string ControllerTimeText;  // "09:05:03"
    // AC V, DC V, battery V, load A, battery A, temp 1, temp 2, controller temp,
    // alarm words 1-5: the order of the periodic text log.
    std::array<std::string, kLogValueCount> LogValueTexts;
};

// Start and end of one access-list range as dotted quads ("10.0.0.1").
struct AclRangeText {
    std::string start;
    std::string end;
};
using AclRangeTexts = std::array<AclRangeText, 5>;

struct SnmpManagerEntry {
    std::string IpText;      // FormatDottedQuad
    std::string AccessText;  // FormatAccessFlags
};

// From the function-0x47 read reply (and applied from a successful write).
struct NetworkIdentity {
    std::string MacText;  // "00.1A.2B.3C.4D.5E"
    std::string IpText;   // "192.168.01.10"
    std::string SubnetMaskText;
    std::string GatewayText;
    std::array<SnmpManagerEntry, 5> SnmpManager;
};

// Control-unit record: the 0x64 type-1 reply writes elements 0-14.
// 0 firmware version (tenths), 1-3 firmware date yy mm dd, 4 hardware version,
// 8-10 installation date yy mm dd, 11 serial prefix, 12-14 serial number (24-bit BE).
inline constexpr int kSystemInfoSize = 65;
inline constexpr int kSystemInfoReadCount = 15;
using SystemInfo = std::array<std::uint8_t, kSystemInfoSize>;

namespace sysinfo {
inline constexpr int kFirmwareVersion = 0;
inline constexpr int kFirmwareYear = 1;
inline constexpr int kFirmwareMonth = 2;
inline constexpr int kFirmwareDay = 3;
inline constexpr int kHardwareVersion = 4;
inline constexpr int kInstallYear = 8;
inline constexpr int kInstallMonth = 9;
inline constexpr int kInstallDay = 10;
inline constexpr int kSerialPrefix = 11;
inline constexpr int kSerialNumber = 12;  // three bytes, high first
}  // namespace sysinfo

// One dry contact's definition, stored as the controller's row of 31 elements:
// 0 use, 1 contact type, 2 name length L, 3 .. L+2 name, L+3 mapped-alarm count.
struct DryContactRecord {
    static constexpr int kRowSize = 31;
    static constexpr int kMaxNameLength = 27;
    static constexpr int kNameField = 2;  // start index for ExtractFieldText
    std::array<std::uint8_t, kRowSize> row{};

    int Use() const { return row[0]; }          // 1 used, 2 not used
    int ContactType() const { return row[1]; }  // 1 normally closed, 2 normally open
    int nameLength() const;                     // clamped to 27
    // The name as shown (ExtractFieldText at element 2).
    std::string Name() const;
    // The name's raw bytes, as a dialog sends them back.
    std::vector<std::uint8_t> nameBytes() const;
    int mappedCount() const;  // element L+3
};

struct MappedAlarm {
    std::uint8_t group = 0;  // AlarmGroup code
    std::uint8_t bit = 0;
    bool operator==(const MappedAlarm&) const = default;
};

// The catalogue alarms that drive one contact (k-th alarm = group k, bit k).
struct DryContactMap {
    static constexpr int kCapacity = 325;
    std::vector<MappedAlarm> alarms;  // never more than kCapacity
    int count() const { return static_cast<int>(alarms.size()); }
    bool operator==(const DryContactMap&) const = default;
};

// From the function-0x44 reply.  Temperature is raw 16-bit two's complement.
struct RectifierRecord {
    int Id = 0;
    int DcVoltage = 0;    // tenths of a volt
    int DcCurrent = 0;    // tenths of an ampere
    int Temperature = 0;  // FormatSigned
    int Flags = 0;
    int FwMajor = 0;
    int FwMinor = 0;
    int FwPatch = 0;
};

struct DeviceSnapshot {
    static constexpr int kDryContactSlots = 16;  // the controller has #1-#5
    static constexpr int kDryContactCount = 5;
    static constexpr int kRectifierCount = 2;

    RegisterImage registerImage;
    StatusTexts statusTexts;
    AclRangeTexts aclRangeTexts;
    NetworkIdentity networkIdentity;
    SystemInfo systemInfo{};
    // Index k-1 for contact k.
    std::array<DryContactRecord, kDryContactSlots> dryContactRecords{};
    std::array<DryContactMap, kDryContactSlots> dryContactMaps{};
    // Working copy edited by the dry-contact mapping dialog and sent by the alarm settings.
    std::array<DryContactMap, kDryContactSlots> dryContactMapEdit{};
    // Index 0 unit 1, index 1 unit 2.
    std::array<RectifierRecord, kRectifierCount> rectifierRecords{};

    // Register value, 0 outside the polled windows.
    int reg(int address) const { return registerImage.get(address); }
    // Signed view of a two's-complement register (-32768..32767).
    int signedReg(int address) const;
    // Contact k = 1-16; nullptr outside.
    const DryContactRecord* dryContact(int k) const;
    const DryContactMap* dryContactMap(int k) const;
};

// ControllerDateText, ControllerTimeText and the thirteen LogValueTexts from the registers.
StatusTexts BuildStatusTexts(const RegisterImage& image);
// The five added access-list ranges of the network window as dotted quads.
AclRangeTexts BuildAclRangeTexts(const RegisterImage& image);
// The five default ranges (1-4 from 0x101A, 5 from 0x102D), same form.
AclRangeTexts BuildDefaultAclRangeTexts(const RegisterImage& image);

}  // namespace mvr::device
