#include "core/link/answer_wait.h"

#include <gtest/gtest.h>

#include <functional>

using mvr::link::AnswerWait;

namespace {
// Runs `requests` exchanges whose answers take what `time` says for the way
// chosen; returns how many were awaited awake.
int run(AnswerWait& w, int requests, const std::function<std::int64_t(bool)>& time) {
    int awake = 0;
    for (int i = 0; i < requests; ++i) {
        const bool a = w.awakeNext();
        awake += a;
        w.answered(time(a));
    }
    return awake;
}
}  // namespace

TEST(AnswerWait, TheQuickerWayIsTakenAndTheOtherTriedNowAndThen) {
    struct Case {
        const char* what;
        std::int64_t awakeNs, asleepNs;
        int awakeOf320;
    };
    const Case cases[] = {
        {"awake is quicker (an idle machine)", 35'000, 52'000, 320 - 10},
        {"asleep is quicker (a busy machine)", 400'000, 60'000, 10},
        {"within an eighth of each other: the choice does not flap", 50'000, 46'000, 320 - 10},
        // A trial asleep finds the machine as the awake exchanges left it.
        {"asleep trials quicker by less than a quarter: awake is kept", 50'000, 40'000, 320 - 10},
        {"asleep quicker by more than a quarter", 50'000, 36'000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerWait w;
        EXPECT_EQ(run(w, 320, [&](bool a) { return a ? c.awakeNs : c.asleepNs; }), c.awakeOf320);
        EXPECT_EQ(w.meanNs(true), c.awakeNs);
        EXPECT_EQ(w.meanNs(false), c.asleepNs);
    }
}

TEST(AnswerWait, TurnsRoundWhenTheMachineGetsBusyAndBack) {
    AnswerWait w;
    run(w, 200, [](bool a) { return a ? 35'000 : 52'000; });
    ASSERT_TRUE(w.awakeNext());
    w.answered(35'000);
    // Busy: a process that never sleeps waits its turn for milliseconds.
    run(w, 200, [](bool a) { return a ? 2'000'000 : 60'000; });
    EXPECT_LT(run(w, 64, [](bool a) { return a ? 2'000'000 : 60'000; }), 3);
    // Quiet again: the trials find it out.
    run(w, 2000, [](bool a) { return a ? 35'000 : 52'000; });
    EXPECT_GT(run(w, 64, [](bool a) { return a ? 35'000 : 52'000; }), 60);
}

TEST(AnswerWait, ABusySpellIsForgottenWithinAFewTrials) {
    AnswerWait w;
    run(w, 200, [](bool a) { return a ? 35'000 : 52'000; });
    // Awake answers held up for a while: asleep is taken, the awake mean is left high.
    run(w, 200, [](bool a) { return a ? 2'000'000 : 60'000; });
    ASSERT_FALSE(w.awakeNext());
    w.answered(60'000);
    // Quiet again: ten trials are enough to take the awake way again.
    run(w, 320, [](bool a) { return a ? 35'000 : 52'000; });
    EXPECT_GT(run(w, 64, [](bool a) { return a ? 35'000 : 52'000; }), 60);
}

TEST(AnswerWait, OneHeldUpAnswerDoesNotTurnTheChoiceRound) {
    AnswerWait w;
    run(w, 100, [](bool a) { return a ? 35'000 : 52'000; });
    int k = 0;
    // One answer in a hundred held up for 5 ms.
    const int awake =
        run(w, 100, [&](bool a) { return a ? (++k == 50 ? 5'000'000 : 35'000) : 52'000; });
    EXPECT_GE(awake, 95);
}

// On a quiet virtual machine three answers in a row are held up now and then
// (the other side's processor slow to wake); the way taken meets them, the
// rare trials of the other way mostly do not.  That alone does not turn the
// choice round.
TEST(AnswerWait, AFewHeldUpAnswersInARowDoNotTurnTheChoiceRound) {
    AnswerWait w;
    run(w, 100, [](bool a) { return a ? 35'000 : 40'000; });
    int k = 0;
    const int awake = run(w, 400, [&](bool a) {
        if (!a) return std::int64_t{40'000};
        return std::int64_t{++k % 40 < 3 ? 500'000 : 35'000};
    });
    EXPECT_GE(awake, 380);
}

// A controller farther away: its answers come after the awake wait has run
// out, so the exchanges take as long either way.  Waiting awake would only keep
// a processor busy; asleep is taken, and awake again when answers come within
// the awake wait once more.
TEST(AnswerWait, AwakeWaitsThatRunOutAreGivenUp) {
    AnswerWait w;
    int awake = 0;
    for (int i = 0; i < 320; ++i) {
        const bool a = w.awakeNext();
        awake += a;
        w.answered(3'000'000, a);
    }
    EXPECT_LE(awake, 20);
    // Near again: awake answers in 35 us, asleep ones in 52 us.
    run(w, 640, [](bool a) { return a ? 35'000 : 52'000; });
    EXPECT_GT(run(w, 64, [](bool a) { return a ? 35'000 : 52'000; }), 60);
}
