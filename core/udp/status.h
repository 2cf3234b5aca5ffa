#pragma once
// The status request and the 319-byte status reply, decoded into the texts and
// lamp colours of the status page.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/udp/frames.h"

namespace mvr::udp {

inline constexpr std::size_t kStatusReplyLength = 319;
inline constexpr std::size_t kSettingsWords = 43;

using SettingsBlock = std::array<std::uint16_t, kSettingsWords>;

enum class Lamp { Silver, Red, Lime };

// One lamp of the status page: its control name and the bit it shows.
struct LampBit {
    const char* name;
    int bit;
};
struct AlarmLampGroup {
    int statusWord;  // W12..W16; the enable word is statusWord + 5
    std::array<LampBit, 6> lamps;
    int count;
};
const std::array<AlarmLampGroup, 5>& AlarmLamps();
const std::array<LampBit, 5>& RelayLamps();

struct StatusPage {
    std::map<std::string, std::string> texts;  // control objectName -> text
    std::map<std::string, Lamp> lamps;         // lamp objectName -> colour
    std::string linkText;                      // status bar panel 0
    SettingsBlock settings{};
    std::array<std::uint16_t, 62> words{};  // W0..W61 as received

    // Kept for the settings dialogs.
    std::string ipText, maskText, gatewayText;
    std::uint16_t aclUse = 0;
    std::array<std::string, 5> aclStart, aclEnd;
    std::string deviceIdText;

    // Empty when the page has no such field.
    std::string text(const std::string& name) const;
};

Bytes Status_request(std::array<std::uint8_t, 2> seq);

// Nullopt for anything but a status reply of full length.
std::optional<StatusPage> DecodeStatus(std::span<const std::uint8_t> datagram);

}  // namespace mvr::udp
