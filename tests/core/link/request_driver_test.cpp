#include "core/link/request_driver.h"

#include <gtest/gtest.h>

using mvr::link::Bytes;
using mvr::link::RequestDriver;

TEST(RequestDriver, ResendsAfterTimeOutAndGivesUpWhenAsked) {
    RequestDriver d({100, 3});
    EXPECT_EQ(d.advance(500), RequestDriver::Step::Idle);
    d.send(Bytes{1, 2, 3});
    EXPECT_EQ(d.advance(99), RequestDriver::Step::Waiting);
    EXPECT_EQ(d.advance(1), RequestDriver::Step::Resend);
    EXPECT_EQ(d.attempts(), 2);
    EXPECT_EQ(d.advance(100), RequestDriver::Step::Resend);
    EXPECT_EQ(d.advance(100), RequestDriver::Step::GaveUp);
    EXPECT_FALSE(d.inFlight());
    EXPECT_EQ(d.resends(), 2u);

    d.send(Bytes{4});
    d.advance(50);
    d.answered();
    EXPECT_EQ(d.advance(1000), RequestDriver::Step::Idle);

    RequestDriver forever({10, 0});
    forever.send(Bytes{5});
    for (int i = 0; i < 50; ++i) EXPECT_EQ(forever.advance(10), RequestDriver::Step::Resend);
}
