/*
 * Turns the controller's network record into dialog field texts and turns those texts back into
 * one binary frame. The frame holds the complete record, so the caller must keep the result of
 * splitNetworkIdentity and pass it back as `stored`: buildNetworkFrame picks typed or stored
 * values row by row, according to the tick boxes. Both kinds go through the same octet parsing,
 * and the first text that fails ends the build with an error and no frame.
 */
#include "core/forms/network_settings.h"

#include <cctype>

#include "core/forms/field_parse.h"
#include "core/link/requests.h"

namespace mvr::forms {
namespace {

// The target is cleared first, so a shorter text leaves no old parts behind: "10.0" into a Quad
// gives "10", "0" and two empty fields. Parts beyond N are dropped.
template <std::size_t N>
void fillFrom(std::array<std::string, N>& out, const std::string& text) {
    out = {};
    if (text.empty()) return;
    const auto parts = splitText(text, '.');
    for (std::size_t i = 0; i < N && i < parts.size(); ++i) out[i] = parts[i];
}

// Field names of a row: prefix + 1..n ("edtIP1").
FormResult<bool> appendQuad(Frame& out, const Quad& q, const std::string& prefix) {
    for (int i = 0; i < 4; ++i) {
        auto v = readOctet(prefix + std::to_string(i + 1), q[i]);
        // Octets already appended stay in `out` on failure; the caller returns the error and
        // discards the frame.
        if (!v) return v.error();
        out.push_back(v.value());
    }
    return true;
}

}  // namespace

// The words are matched case-sensitively anywhere in the text, and the bits add up: Get and Trap
// together give 1 + 4 = 5.
std::uint8_t accessByteOf(const std::string& accessText) {
    std::uint8_t b = 0;
    if (accessText.find("Get") != std::string::npos) b |= 1;
    if (accessText.find("Set") != std::string::npos) b |= 2;
    if (accessText.find("Trap") != std::string::npos) b |= 4;
    return b;
}

NetworkFields splitNetworkIdentity(const device::NetworkIdentity& identity) {
    NetworkFields f;
    fillFrom(f.mac, identity.MacText);
    fillFrom(f.ip, identity.IpText);
    fillFrom(f.subnetMask, identity.SubnetMaskText);
    fillFrom(f.gateway, identity.GatewayText);
    for (int i = 0; i < 5; ++i) {
        fillFrom(f.snmp[i].ip, identity.SnmpManager[i].IpText);
        const std::uint8_t access = accessByteOf(identity.SnmpManager[i].AccessText);
        // The byte is kept beside the three boxes because buildNetworkFrame sends it, not the
        // boxes, for an SNMP row that is not ticked.
        f.snmpAccess[i] = access;
        f.snmp[i].get = access & 1;
        f.snmp[i].set = access & 2;
        f.snmp[i].trap = access & 4;
    }
    return f;
}

MacFields macFieldsFromBarcode(const std::string& barcode) {
    MacFields m;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t at = i * 3;
        // Octet i starts at 3 * i, so the last one is at 15. The check matters because substr
        // throws when the start lies past the end; a short barcode leaves its later fields empty.
        if (at < barcode.size()) m[i] = barcode.substr(at, 2);
    }
    return m;
}

MacFields macFieldsFromSetting(const std::string& mac) {
    std::string hex;
    for (char c : mac) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            // The unsigned char casts are required: the cctype functions are undefined for
            // negative char values.
            hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (c != ':' && c != '-' && c != '.' && c != ' ') {
            return {};
        }
    }
    // Separators are skipped wherever they stand, so only the digit count decides; one digit too
    // few or too many empties all six fields.
    if (hex.size() != 12) return {};
    MacFields m;
    for (int i = 0; i < 6; ++i) m[i] = hex.substr(i * 2, 2);
    return m;
}

NetworkForm networkDefaults(const std::string& defaultMac) {
    NetworkForm form;
    form.tickIp = form.tickGateway = form.tickMask = true;
    form.tickMac = false;
    NetworkFields& f = form.fields;
    f.ip = {"192", "168", "50", "92"};
    f.gateway = {"192", "168", "50", "1"};
    f.subnetMask = {"255", "255", "255", "0"};
    f.mac = macFieldsFromSetting(defaultMac);
    for (int i = 0; i < 5; ++i) {
        f.snmp[i].ticked = true;
        f.snmp[i].ip = {"192", "168", "50", std::to_string(88 + i)};
        const bool all = i == 0;
        f.snmp[i].get = f.snmp[i].set = f.snmp[i].trap = all;
    }
    return form;
}

FormResult<Frame> buildNetworkFrame(const NetworkForm& form, const NetworkFields& stored) {
    const NetworkFields& typed = form.fields;
    bool anyTicked = form.tickIp || form.tickMask || form.tickGateway || form.tickMac;
    for (const SnmpFields& s : typed.snmp) anyTicked = anyTicked || s.ticked;
    // Nothing to change is a success with an empty frame, not an error, so callers must test for
    // emptiness before sending.
    if (!anyTicked) return Frame{};
    // The payload is this byte, 6 MAC bytes, 3 * 4 address bytes and 5 * (4 + 1) SNMP bytes: 44,
    // or 0x2C.
    Frame data = {0x02};

    const MacFields& mac = form.tickMac ? typed.mac : stored.mac;
    for (int i = 0; i < 6; ++i) {
        const std::string field = form.tickMac ? "edtMAC" + std::to_string(i + 1) : "MacText";
        auto v = readHexOctet(field, mac[i]);
        if (!v) return v.error();
        data.push_back(v.value());
    }
    struct Row {
        bool ticked;
        const Quad& typedQuad;
        const Quad& storedQuad;
        const char* prefix;
        const char* storedName;
    };
    // The byte positions follow this order: address, mask, gateway. Reordering the rows would
    // change the record's layout.
    const std::array<Row, 3> rows = {{
        {form.tickIp, typed.ip, stored.ip, "edtIP", "IpText"},
        {form.tickMask, typed.subnetMask, stored.subnetMask, "edtSM", "SubnetMaskText"},
        {form.tickGateway, typed.gateway, stored.gateway, "edtGW", "GatewayText"},
    }};
    for (const Row& r : rows) {
        auto ok = r.ticked ? appendQuad(data, r.typedQuad, r.prefix)
                           : appendQuad(data, r.storedQuad, r.storedName);
        if (!ok) return ok.error();
    }
    for (int i = 0; i < 5; ++i) {
        const SnmpFields& s = typed.snmp[i];
        const std::string n = std::to_string(i + 1);
        if (s.ticked) {
            auto ok = appendQuad(data, s.ip, "edtSnmp" + n + "_");
            if (!ok) return ok.error();
            data.push_back(
                static_cast<std::uint8_t>((s.get ? 1 : 0) | (s.set ? 2 : 0) | (s.trap ? 4 : 0)));
        } else {
            auto ok = appendQuad(data, stored.snmp[i].ip, "SnmpManager" + n + ".IpText");
            if (!ok) return ok.error();
            data.push_back(stored.snmpAccess[i]);
        }
    }
    return link::PrivateFrame(link::code(link::Function::NetworkIdentity), data);
}

}  // namespace mvr::forms
