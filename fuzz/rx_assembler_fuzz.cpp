// Received bytes in arbitrary reads, serial and TCP.  Beyond "no crash, no
// out-of-bounds read", the frames delivered must not depend on how the bytes
// were cut into reads, and every byte must leave in exactly one entry, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/link/rx_assembler.h"

using mvr::link::LinkMode;
using mvr::link::RxAssembler;
using mvr::link::RxFrame;
using mvr::link::RxKind;

namespace {
struct Seen {
    RxKind kind;
    std::uint8_t function;
    std::vector<std::uint8_t> payload;
    bool operator==(const Seen&) const = default;
};

void collect(const std::vector<RxFrame>& frames, std::vector<Seen>& out,
             std::vector<std::uint8_t>& bytes) {
    for (const auto& f : frames) {
        bytes.insert(bytes.end(), f.raw.begin(), f.raw.end());
        if (f.kind == RxKind::Accepted || f.kind == RxKind::Exception) {
            out.push_back({f.kind, f.function, f.payload});
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const LinkMode mode = (data[0] & 1) ? LinkMode::Tcp : LinkMode::Serial;
    const std::uint16_t counter = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
    const std::uint8_t cutSeed = data[3];
    const std::uint8_t* stream = data + 4;
    const std::size_t n = size - 4;

    RxAssembler whole(mode);
    whole.setExpectedTransaction(counter);
    std::vector<Seen> a;
    std::vector<std::uint8_t> wholeBytes;
    collect(whole.push({stream, n}), a, wholeBytes);
    collect(whole.drain(), a, wholeBytes);

    RxAssembler cut(mode);
    cut.setExpectedTransaction(counter);
    std::vector<Seen> b;
    std::vector<std::uint8_t> cutBytes;
    std::size_t pos = 0;
    unsigned step = cutSeed;
    while (pos < n) {
        step = step * 1103515245u + 12345u;
        const std::size_t len = std::min<std::size_t>(n - pos, 1 + (step >> 16) % 64);
        collect(cut.push({stream + pos, len}), b, cutBytes);
        pos += len;
    }
    collect(cut.drain(), b, cutBytes);
    const std::vector<std::uint8_t> all(stream, stream + n);
    if (!(a == b) || wholeBytes != all || cutBytes != all) std::abort();
    return 0;
}
