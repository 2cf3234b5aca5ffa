// Any file name and any image: the name rule and the summary never fail, and a
// fully acknowledged update hands the controller exactly the image, in order,
// padded with zeros only in the last packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/udp/firmware_update.h"
#include "core/util/byte_reader.h"

namespace {

// Stands in for the update's user interface and timers. It ignores the timer requests, so the
// update moves only when the fuzz target calls it. What it keeps is whether showError() was
// called.
struct Port : mvr::udp::FirmwarePort {
    void logLine(const std::string&) override {}
    void setGauge(int percent) override {
        if (percent < 0 || percent > 100) std::abort();
    }
    void setStatusLabel(const std::string&) override {}
    void setRetryTimer(bool) override {}
    void setFlashTimer(bool) override {}
    void showError(const std::string&) override { refused = true; }
    std::string timeText() override { return {}; }
    bool refused = false;
};

// A twelve-byte reply whose first ten bytes are fixed and whose last two carry `value`, high byte
// first: 0x0102 ends in 0x01, 0x02.
mvr::udp::Bytes reply(std::uint16_t value) {
    return {0x12,
            0x12,
            0x34,
            0x34,
            0x00,
            0x40,
            0x18,
            0x10,
            0x00,
            0x00,
            static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mvr::util::ByteReader in({data, size});
    const auto nameLength = in.u8();
    if (!nameLength) return 0;
    // The length byte may claim more than is left, so it is cut to the remainder: 200 with 5 bytes
    // left takes 5.
    const std::size_t n = *nameLength < in.remaining() ? *nameLength : in.remaining();
    const auto name = in.bytes(n);
    if (!name) return 0;
    const std::string path(name->begin(), name->end());
    const auto version = mvr::udp::CheckImageFileName(path);
    if (version && (*version < 0 || *version > 999)) std::abort();

    // This asks for exactly what remains, which is why the result is used below without a test.
    const auto rest = in.bytes(in.remaining());
    const mvr::udp::Bytes image(rest->begin(), rest->end());
    (void)mvr::udp::ImageSummary(image);

    Port port;
    std::vector<mvr::udp::Bytes> sent;
    mvr::udp::FirmwareUpdate update(port, [&](const mvr::udp::Bytes& f) { sent.push_back(f); });
    update.loadImage(image);
    // Only an empty image may be turned down, and then showError() must have been called.
    if (!update.start()) {
        if (!image.empty() || !port.refused) std::abort();
        return 0;
    }
    // This first reply comes before the loop because each pass expects the newest sent frame to be
    // a data frame, with 0x01 at index 9.
    update.ReFusing(reply(0));
    mvr::udp::Bytes received;
    std::size_t guard = 0;
    // The guard ends an update that never reaches step 4; the test after the loop then aborts.
    while (update.updateStep() != 4 && guard++ < 70000) {
        const mvr::udp::Bytes& frame = sent.back();
        if (frame.size() < 12 || frame[9] != 0x01) std::abort();
        received.insert(received.end(), frame.begin() + 12, frame.end());
        // Acknowledges a packet by echoing its bytes 10 and 11: 0x01 and 0x02 go back as 258.
        update.ReFusing(reply(static_cast<std::uint16_t>(frame[10] << 8 | frame[11])));
    }
    // The total must be the image length rounded up to a multiple of four: 5 image bytes arrive as
    // 8, the last three zero.
    if (update.updateStep() != 4 || received.size() < image.size() ||
        received.size() - image.size() > 3 || received.size() % 4 != 0)
        std::abort();
    for (std::size_t i = 0; i < received.size(); ++i)
        if (received[i] != (i < image.size() ? image[i] : 0)) std::abort();
    return 0;
}
