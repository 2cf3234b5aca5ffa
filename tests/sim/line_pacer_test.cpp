// The half-duplex line the pseudo-terminal pretends to be: when characters
// have been carried, at ten bits a character.
#include "sim/transport/line_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace mvr::sim {
namespace {

constexpr std::int64_t kStart = 5'000'000'000;  // any monotonic time

// Nanoseconds that `chars` characters take at 115200 baud.
std::int64_t at115200(std::int64_t chars) { return chars * 10 * 1'000'000'000 / 115200; }

TEST(LinePacer, ARequestAndTheReplyPiecesBehindItFollowWithoutAGap) {
    // A 10-character request, then a 34-character reply in pieces of 16, 16 and 2;
    // the caller asks for each piece at the moments given (after its wake-up).
    struct Step {
        const char* what;
        bool follows;         // false: carry() at `callAt`; true: follow()
        std::int64_t callAt;  // from kStart
        std::int64_t chars;
        std::int64_t dueAfterChars;  // when it has arrived, in characters from kStart
    };
    const Step steps[] = {
        {"request read", false, 0, 10, 10},
        {"reply ready before the request has arrived", false, 40'000, 16, 26},
        {"second piece asked 120 us late", true, at115200(26) + 120'000, 16, 42},
        {"last piece asked 300 us late", true, at115200(42) + 300'000, 2, 44},
    };
    LinePacer line(115200);
    for (const Step& s : steps) {
        const std::int64_t due =
            s.follows ? line.follow(s.chars) : line.carry(kStart + s.callAt, s.chars);
        EXPECT_EQ(due, kStart + at115200(s.dueAfterChars)) << s.what;
    }
    EXPECT_EQ(line.freeAt(), kStart + at115200(44));
}

TEST(LinePacer, AnIdleLineStartsAgainFromNow) {
    LinePacer line(9600);
    const std::int64_t first = line.carry(kStart, 8);
    EXPECT_EQ(first, kStart + 8 * 10 * 1'000'000'000LL / 9600);
    // The next request comes long after the line went quiet.
    const std::int64_t later = first + 250'000'000;
    EXPECT_EQ(line.carry(later, 8), later + 8 * 10 * 1'000'000'000LL / 9600);
    // Asked while still busy, it queues behind what is on the line.
    EXPECT_EQ(line.carry(later + 1, 4), later + 12 * 10 * 1'000'000'000LL / 9600);
}

TEST(LinePacer, LongStretchesDoNotDriftByRounding) {
    // 115200 baud is 86 805.55... ns a character: a thousand pieces of 16 end
    // where 16 000 characters end, not a thousand roundings later.
    LinePacer line(115200);
    line.carry(kStart, 16);
    for (int i = 1; i < 1000; ++i) line.follow(16);
    EXPECT_EQ(line.freeAt(), kStart + at115200(16000));
}

}  // namespace
}  // namespace mvr::sim
