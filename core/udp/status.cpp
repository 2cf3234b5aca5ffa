/*
 * Builds the status request and decodes its reply into texts and lamp colours keyed by control
 * name. DecodeStatus checks code and length, reads the reply front to back in one pass, and fills
 * the page once the reads have succeeded. Since the reader only moves forward, a change to the
 * size of one block shifts whatever follows it. The lamp tables tie names to bits and drive the
 * colouring loops.
 */
#include "core/udp/status.h"

#include <vector>

#include "core/device/formatters.h"
#include "core/util/byte_reader.h"

namespace mvr::udp {
namespace {

// Indexed by the mode word; DecodeStatus admits 1 to 6, so the blank at 0 just keeps the
// numbering.
const char* const kChargeModes[] = {"", "A_FL", "A_EQ", "M_FL", "M_EQ", "TEMP", "BQL"};
// Shares its index with kCapacities, the same sizes as numbers for the charge-limit sum; keep both
// in step.
const char* const kCapacityTexts[] = {"40AH", "65AH", "100AH", "150AH", "200AH"};
const int kCapacities[] = {40, 65, 100, 150, 200};
const char* const kEthSpeeds[] = {"Auto", "10M", "100M", "1G"};

// Entry i of the four ACL name tables belongs to range i + 1; a final 1 marks the start address
// and a final 2 the end.
const char* const kAclStart[] = {"edtACL_IP11", "edtACL_IP21", "edtACL_IP31", "edtACL_IP41",
                                 "edtACL_IP51"};
const char* const kAclEnd[] = {"edtACL_IP12", "edtACL_IP22", "edtACL_IP32", "edtACL_IP42",
                               "edtACL_IP52"};
const char* const kDefaultAclStart[] = {"edtACL_DIP11", "edtACL_DIP21", "edtACL_DIP31",
                                        "edtACL_DIP41", "edtACL_DIP51"};
const char* const kDefaultAclEnd[] = {"edtACL_DIP12", "edtACL_DIP22", "edtACL_DIP32",
                                      "edtACL_DIP42", "edtACL_DIP52"};

// Span indexing has no bounds check, so b must hold at least four bytes; the callers pass subspans
// of exactly four.
std::string dottedQuad(std::span<const std::uint8_t> b) {
    return device::FormatDecimal(b[0]) + "." + device::FormatDecimal(b[1]) + "." +
           device::FormatDecimal(b[2]) + "." + device::FormatDecimal(b[3]);
}

std::string usedText(unsigned v) { return v == 0 ? "미사용" : "사용"; }

std::string temperatureText(std::uint16_t v) {
    // Magnitude of a two's complement word, so that 125 and -125 (0x007D and 0xFF83) both show
    // "Open".
    const int magnitude = (v & 0x8000) ? 65536 - v : v;
    if (magnitude == 125) return "Open";
    return device::FormatSigned(v) + " C";
}

// Texts follow the order of these tests, not of the bits, and several can appear: 0x05 gives "AF
// Etc ". Bits 0x02 and 0x08 add nothing.
std::string rectifierFlags(std::uint16_t f) {
    std::string out;
    if (f & 0x04) out += "AF ";
    if (f & 0x10) out += "UV ";
    if (f & 0x20) out += "OT ";
    if (f & 0x40) out += "FF ";
    if (f & 0x80) out += "OV ";
    if (f & 0x01) out += "Etc ";
    return out;
}

// Without bit 0x10 the other bits are ignored. Of the speed bits the highest one set wins. For
// example 0x3C with w25 = 0x0203 gives " Link Up : Full-Duplex 1G, TCP (RX:2,TX:3)".
std::string linkText(std::uint16_t w24, std::uint16_t w25) {
    if (!(w24 & 0x10)) return " Link Down";
    std::string out = " Link Up : ";
    out += (w24 & 0x08) ? "Full-Duplex " : "Half-Duplex ";
    if (w24 & 0x04)
        out += "1G";
    else if (w24 & 0x02)
        out += "100M";
    else if (w24 & 0x01)
        out += "10M";
    if (w24 & 0x20)
        out += ", TCP (RX:" + device::FormatDecimal(w25 >> 8) +
               ",TX:" + device::FormatDecimal(w25 & 0xFF) + ")";
    return out;
}

}  // namespace

// Slots beyond a group's count are zero-filled and have a null name, so loops must stop at count
// and not at the array size.
const std::array<AlarmLampGroup, 5>& AlarmLamps() {
    static const std::array<AlarmLampGroup, 5> lamps{{
        {12, {{{"spACH", 0}, {"spACL", 1}, {"spAC_NFB", 2}}}, 3},
        {13,
         {{{"spDCH", 0}, {"spDCL", 1}, {"spOC", 2}, {"spOVP", 3}, {"spNFB1", 4}, {"spNFB2", 5}}},
         6},
        {14, {{{"spBVL", 0}, {"spBLVD", 1}, {"spBNFB", 2}, {"spBQL", 3}}}, 4},
        {15, {{{"spBOT1", 0}, {"spBOT2", 1}, {"spBPB1", 2}, {"spBPB2", 3}}}, 4},
        {16, {{{"spRF1", 0}, {"spRF2", 1}}}, 2},
    }};
    return lamps;
}

const std::array<LampBit, 5>& RelayLamps() {
    static const std::array<LampBit, 5> lamps{
        {{"spACF_RY", 0}, {"spDCF_RY", 1}, {"spBF_RY", 2}, {"spMF_RY", 3}, {"spMA_RY", 4}}};
    return lamps;
}

std::string StatusPage::text(const std::string& name) const {
    // find instead of operator[], which would insert an empty entry and cannot be used on a const
    // map.
    auto it = texts.find(name);
    return it == texts.end() ? std::string() : it->second;
}

Bytes Status_request(std::array<std::uint8_t, 2> seq) {
    const std::uint8_t body[] = {seq[0], seq[1], 0x00, 0x00};
    return BuildFrame(kServiceHeader, CommandCode::StatusRequest, body);
}

std::optional<StatusPage> DecodeStatus(std::span<const std::uint8_t> datagram) {
    // An empty optional compares unequal to a value, so a datagram too short for a code is turned
    // away here too.
    if (ReadCommandCode(datagram) != static_cast<std::uint32_t>(CommandCode::StatusReply))
        return std::nullopt;
    // Longer datagrams pass, and the bytes past the known layout are not read.
    if (datagram.size() < kStatusReplyLength) return std::nullopt;

    util::ByteReader r(datagram);
    // Skips the envelope and one further byte that is not decoded. The layout adds up to the full
    // length: 9 + 62 words (124) + 12 + 2 + 86 + 43 words (86) = 319.
    r.skip(kEnvelopeLength + 1);
    std::array<std::uint16_t, 62> w{};
    for (auto& v : w) v = r.u16be().value_or(0);
    const auto b = r.bytes(12);
    const std::uint16_t x = r.u16be().value_or(0);
    const auto c = r.bytes(86);
    StatusPage page;
    for (auto& g : page.settings) g = r.u16be().value_or(0);
    // Must stay ahead of the dereferences of b and c below; failed word reads were replaced by 0
    // and would otherwise pass as values.
    if (!r.ok() || !b || !c) return std::nullopt;
    const SettingsBlock& g = page.settings;
    page.words = w;
    auto& t = page.texts;

    t["edtDate"] = device::FormatDecimal(w[0]) + "-" + device::FormatDecimalPadded(w[1], 2) + "-" +
                   device::FormatDecimalPadded(w[2], 2);
    t["edtTime"] = device::FormatDecimalPadded(w[3], 2) + ":" +
                   device::FormatDecimalPadded(w[4], 2) + ":" +
                   device::FormatDecimalPadded(w[5], 2);
    t["edtACV"] = device::FormatDecimal(w[6]) + " V";
    t["edtDCV"] = device::FormatTenthsUnit(w[7], 'V');
    t["edtLCA"] = device::FormatDecimal(w[8]) + " A";
    t["edtBCA"] = device::FormatSigned(w[9]) + " A";
    t["edtBT1"] = temperatureText(w[10]);
    t["edtBT2"] = temperatureText(w[11]);

    for (const auto& group : AlarmLamps()) {
        const std::uint16_t status = w[static_cast<std::size_t>(group.statusWord)];
        const std::uint16_t enable = w[static_cast<std::size_t>(group.statusWord + 5)];
        for (int i = 0; i < group.count; ++i) {
            const auto& lamp = group.lamps[static_cast<std::size_t>(i)];
            const unsigned bit = 1u << lamp.bit;
            // A clear enable bit wins over the status. With w[12] = 2 and w[17] = 3, spACL is red,
            // spACH lime and spAC_NFB silver.
            page.lamps[lamp.name] = !(enable & bit)  ? Lamp::Silver
                                    : (status & bit) ? Lamp::Red
                                                     : Lamp::Lime;
        }
    }

    // The opening bracket is passed in place of a unit letter so that it lands behind the tenths;
    // three plain bytes then fill the bracket.
    t["edtVer"] = "V" + device::FormatTenthsUnit(w[22] >> 8, '(') +
                  device::FormatDecimal(w[22] & 0xFF) + "-" + device::FormatDecimal(w[23] >> 8) +
                  "-" + device::FormatDecimal(w[23] & 0xFF) + ")";
    page.linkText = linkText(w[24], w[25]);

    // Relays have no enable word, so they are never silver.
    for (const auto& relay : RelayLamps())
        page.lamps[relay.name] = (w[26] & (1u << relay.bit)) ? Lamp::Red : Lamp::Lime;

    for (int unit = 0; unit < 2; ++unit) {
        const std::string n = std::to_string(unit + 1);
        // The unit's bit in w[27] tells whether its fields are shown; otherwise they are blanked.
        // Unit 1 uses w[28], w[30] and w[31], unit 2 uses w[29], w[32] and w[33].
        const bool present = w[27] & (1u << unit);
        const std::size_t vw = 30 + 2 * static_cast<std::size_t>(unit);
        t["edtUV" + n] = present ? device::FormatTenthsUnit(w[vw], 'V') : "";
        t["edtUC" + n] = present ? device::FormatTenthsUnit(w[vw + 1], 'A') : "";
        t["edtUA" + n] = present ? rectifierFlags(w[28 + static_cast<std::size_t>(unit)]) : "";
    }

    // A nonzero g[14] takes precedence over the mode word.
    if (g[14] != 0)
        t["edtChMode"] = "B_TEST";
    else
        t["edtChMode"] = w[34] >= 1 && w[34] <= 6 ? kChargeModes[w[34]] : "";
    t["edtSetV"] = device::FormatTenthsUnit(w[35], 'V');
    t["edtFLV"] = device::FormatTenthsUnit(w[36], 'V');
    t["edtEQV"] = device::FormatTenthsUnit(w[37], 'V');
    t["edtTemp"] = usedText(w[39]);
    const int capacity = w[40] <= 4 ? kCapacities[w[40]] : 0;
    t["edtB_Capa"] = w[40] <= 4 ? kCapacityTexts[w[40]] : "";
    // w[38] is a percentage of the capacity and the division truncates: 15 percent of 65 gives 9
    // A. An unknown capacity index counts as 0.
    t["edtChLimit"] = w[38] == 0 ? "OFF" : device::FormatDecimal(capacity * w[38] / 100) + " A";

    t["edtACH"] = device::FormatDecimal(w[41]) + " V";
    t["edtACL"] = device::FormatDecimal(w[42]) + " V";
    t["edtDCH"] = device::FormatTenthsUnit(w[43], 'V');
    t["edtDCL"] = device::FormatTenthsUnit(w[44], 'V');
    t["edtBOT1"] = device::FormatDecimal(w[45]) + " C";
    t["edtBOT2"] = device::FormatDecimal(w[46]) + " C";
    t["edtDCOVP"] = device::FormatTenthsUnit(w[47], 'V');
    t["edtDCOC"] = device::FormatDecimal(w[48]) + " A";
    // Two words, high one first, form a 32-bit count: 1 and 2 give 65538. Widening before the
    // multiplication keeps large high words from overflowing int.
    t["edtBqlAcCnt"] = device::FormatDecimal(static_cast<long long>(w[49]) * 65536 + w[50]);
    t["edtBqlBaCnt"] = device::FormatDecimal(static_cast<long long>(w[51]) * 65536 + w[52]);
    t["Lab_AcCnt"] = device::FormatDecimal(g[31]) + " 시간 (" +
                     device::FormatDecimal(static_cast<long long>(g[31]) * 3600) + ")초";
    t["edtTcpFlag"] = w[53] == 0 ? "OFF" : "ON";
    t["edtTcpComFailCnt"] = device::FormatDecimal(w[54]);
    t["edtWatchdogCnt"] = device::FormatDecimal(w[55]);
    std::string mac;
    for (std::size_t i = 56; i <= 61; ++i) {
        if (i > 56) mac += ".";
        // Each word carries one octet in its low byte.
        mac += device::FormatHexDigits(static_cast<std::uint8_t>(w[i] & 0xFF), 2);
    }
    t["edtMAC"] = mac;

    const auto& bb = *b;
    // Same order of address, mask and gateway as BuildIpPayload sends.
    page.ipText = t["edtIP"] = dottedQuad(bb.subspan(0, 4));
    page.maskText = t["edtSM"] = dottedQuad(bb.subspan(4, 4));
    page.gatewayText = t["edtGW"] = dottedQuad(bb.subspan(8, 4));
    page.aclUse = x;
    t["edtACLEn"] = usedText(x);

    const auto& cc = *c;
    // Of the 86 bytes, 0-39 are the current ranges, 40-79 the default ones, 80-84 the device id
    // and 85 the link speed setting. Range 2 starts at 8, ends at 12, and has its default start at
    // 48.
    for (std::size_t i = 0; i < 5; ++i) {
        page.aclStart[i] = t[kAclStart[i]] = dottedQuad(cc.subspan(8 * i, 4));
        page.aclEnd[i] = t[kAclEnd[i]] = dottedQuad(cc.subspan(8 * i + 4, 4));
        t[kDefaultAclStart[i]] = dottedQuad(cc.subspan(40 + 8 * i, 4));
        t[kDefaultAclEnd[i]] = dottedQuad(cc.subspan(40 + 8 * i + 4, 4));
    }
    std::string id;
    // Five bytes become ten hex digits, the length BuildAclPayload demands of a typed id.
    for (std::size_t i = 80; i < 85; ++i) id += device::FormatHexDigits(cc[i], 2);
    page.deviceIdText = t["edtDeviceID"] = id;
    t["edtEthSpeed"] = cc[85] <= 3 ? kEthSpeeds[cc[85]] : "";

    t["edtDisVolt"] = device::FormatTenthsUnit(g[15], 'V');
    t["edtDisMin"] = device::FormatDecimal(g[16]) + " 분";
    // The unit parameter takes one character, so the V of "mV" is added afterwards.
    t["edtCompVolt"] = device::FormatTenthsUnit(g[33], 'm') + "V";
    t["edtCompCell"] = device::FormatDecimal(g[34]) + " Cell";
    t["edtBqlHour"] = device::FormatDecimal(g[31]) + " 시간";
    t["edtBqlAction"] = usedText(g[42]);
    return page;
}

}  // namespace mvr::udp
