/*
 * Builds reply datagrams for tests from plain field values, so a test sets the fields it cares
 * about and leaves the rest at their defaults. The log and update builders lay out a body, 16-bit
 * values high byte first, and pass it to BuildFrame with a header and command code. The status
 * builder starts from a frame with an empty body and fills it in by offset.
 */
#pragma once
// Datagrams as the controller sends them, built field by field.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/udp/frames.h"

namespace mvr::udp::test {

// A 319-byte status reply with the named fields set and all others 0.
struct StatusFields {
    std::vector<std::pair<int, std::uint16_t>> w{};  // W0..W61
    std::vector<std::pair<int, std::uint8_t>> b{};   // B0..B11
    std::uint16_t x = 0;
    std::vector<std::pair<int, std::uint8_t>> c{};   // C0..C85
    std::vector<std::pair<int, std::uint16_t>> g{};  // G0..G42
};

inline Bytes StatusReplyBytes(const StatusFields& f) {
    Bytes d = BuildFrame(kServiceHeader, CommandCode::StatusReply, {});
    // Growing the frame keeps its leading bytes and zeroes the new ones, so this must come before
    // the writes by offset.
    d.resize(319, 0);
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        d[at] = static_cast<std::uint8_t>(v >> 8);
        d[at + 1] = static_cast<std::uint8_t>(v);
    };
    // Indices are not checked and must stay in the ranges given above: W61 ends at byte 132, right
    // before B0 at 133, and G42 fills the last two bytes, 317 and 318.
    for (auto [i, v] : f.w) put16(9 + 2 * static_cast<std::size_t>(i), v);
    for (auto [i, v] : f.b) d[133 + static_cast<std::size_t>(i)] = v;
    put16(145, f.x);
    for (auto [i, v] : f.c) d[147 + static_cast<std::size_t>(i)] = v;
    for (auto [i, v] : f.g) put16(233 + 2 * static_cast<std::size_t>(i), v);
    return d;
}

inline Bytes LogCountReply(std::uint16_t count) {
    Bytes body{1, static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
    return BuildFrame(kServiceHeader, CommandCode::LogReply, body);
}

struct LogRecordFields {
    std::uint16_t index = 0;
    std::array<std::uint8_t, 6> time{25, 8, 7, 14, 5, 9};
    std::array<std::uint16_t, 7> words{};
    std::uint8_t group = 1, number = 0, occurred = 1, fault = 0;
};

inline Bytes LogRecordReply(const LogRecordFields& f) {
    // The leading 2 marks a record, where LogCountReply sends 1.
    Bytes body{2, static_cast<std::uint8_t>(f.index >> 8), static_cast<std::uint8_t>(f.index)};
    body.insert(body.end(), f.time.begin(), f.time.end());
    for (auto w : f.words) AppendBigEndian16(body, w);
    body.insert(body.end(), {f.group, f.number, f.occurred, f.fault});
    return BuildFrame(kServiceHeader, CommandCode::LogReply, body);
}

inline Bytes UpdateReply(std::uint16_t result, std::uint16_t value) {
    Bytes body;
    AppendBigEndian16(body, result);
    AppendBigEndian16(body, value);
    return BuildFrame(kUpdateHeader, CommandCode::UpdateReply, body);
}

}  // namespace mvr::udp::test
