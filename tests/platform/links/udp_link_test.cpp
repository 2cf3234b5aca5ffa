#include "platform/udp_link.h"

#include <gtest/gtest.h>

using mvr::platform::describeUdpBindError;

TEST(UdpBindError, APortBelow1024RefusedForWantOfRootNamesTheCauseAndTheWayRound) {
    struct Case {
        quint16 port;
        bool accessDenied;
        bool hinted;
    } cases[] = {{1000, true, true}, {1023, true, true}, {1024, true, false}, {1000, false, false}};
    const QString system = "The address is protected";
    for (const Case& c : cases) {
        const QString text = describeUdpBindError(system, c.port, c.accessDenied);
        EXPECT_TRUE(text.startsWith(system)) << text.toStdString();
        EXPECT_EQ(text.contains("--local-port 1024 or above"), c.hinted) << c.port;
        EXPECT_EQ(text.contains("below 1024 need root"), c.hinted) << c.port;
    }
}
