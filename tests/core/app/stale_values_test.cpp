// The stale-value rule and its texts, shared by both tools.
#include "core/app/stale_values.h"

#include <gtest/gtest.h>

namespace mvr::app {
namespace {

TEST(StaleValues, GoStaleOnceAfterTheTimeOutAndFreshOnTheNextReply) {
    StaleWatch w(5000);
    EXPECT_FALSE(w.elapse(4999));
    EXPECT_TRUE(w.elapse(1));  // the change is said once
    EXPECT_FALSE(w.elapse(2000));
    EXPECT_TRUE(w.stale());
    EXPECT_EQ(w.silentSeconds(), 7);
    EXPECT_TRUE(w.replyArrived());
    EXPECT_FALSE(w.replyArrived());
    EXPECT_FALSE(w.stale());
    EXPECT_FALSE(w.elapse(4000));
    w.restart();
    EXPECT_FALSE(w.elapse(4000));  // a new link's silence counts from its start
}

TEST(StaleValues, EachToolKeepsItsText) {
    EXPECT_EQ(staleText(Tool::Main, 5), " No reply for 5 s");
    EXPECT_EQ(staleText(Tool::Udp, 7), "No reply for 7 s");
}

}  // namespace
}  // namespace mvr::app
