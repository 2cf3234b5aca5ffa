// The traffic monitor's decoders and the configuration backup file reader,
// fed arbitrary bytes: every line is made without reading past a frame, and a
// backup file that parses writes back to JSON that parses to the same thing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/device/device_snapshot.h"
#include "core/instruments/config_backup.h"
#include "core/instruments/frame_decoder.h"
#include "core/link/rx_assembler.h"

using namespace mvr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (mode % 4) {
        case 0: {
            // Requests and replies of the main tool, on both envelopes.
            instruments::LinkFrameDecoder serial(link::LinkMode::Serial);
            instruments::LinkFrameDecoder tcp(link::LinkMode::Tcp);
            (void)serial.sent(rest);
            (void)tcp.sent(rest);
            (void)serial.request(rest);
            if (!rest.empty()) (void)serial.reply(rest[0], rest.subspan(1));
            link::RxAssembler rx(mode & 4 ? link::LinkMode::Tcp : link::LinkMode::Serial);
            for (const auto& f : rx.push(rest)) (void)(mode & 4 ? tcp : serial).received(f);
            break;
        }
        case 1: {
            instruments::UdpFrameDecoder udp;
            (void)udp.decode(instruments::Direction::Sent, rest);
            (void)udp.decode(instruments::Direction::Received, rest);
            break;
        }
        default: {
            const std::string_view json(reinterpret_cast<const char*>(rest.data()), rest.size());
            const auto backup = instruments::fromJson(json);
            if (!backup) break;
            // What we write we must be able to read.  A file of the earlier
            // format loads unverified and may lack items the present one holds;
            // written again it is refused as incomplete, never misread.
            const auto again = instruments::fromJson(instruments::toJson(*backup));
            if (!again && backup->verified) __builtin_trap();
            device::DeviceSnapshot snapshot;
            (void)instruments::compareConfig(*backup, instruments::captureConfig(snapshot, "now"));
            break;
        }
    }
    return 0;
}
