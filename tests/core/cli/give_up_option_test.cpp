// --give-up: how long udp firmware goes on resending without any answer.
#include <gtest/gtest.h>

#include "core/cli/options.h"

using namespace mvr::cli;

// The value is a whole number of seconds, at least 1: 0, a fraction and a missing value are errors
// that name the option. Without the option the value is 60.
TEST(CliOptions, GiveUpTakesSecondsAndDefaultsToAMinute) {
    struct Case {
        std::vector<std::string> args;
        int seconds;        // when accepted
        const char* error;  // substring of the error, "" when accepted
    } cases[] = {
        {{"--udp", "h", "udp", "firmware", "MVR100.HEX"}, 60, ""},
        {{"--udp", "h", "--give-up", "5", "udp", "firmware", "MVR100.HEX"}, 5, ""},
        {{"--udp", "h", "--give-up", "0", "udp", "firmware", "MVR100.HEX"}, 0, "--give-up"},
        {{"--udp", "h", "--give-up", "1.5", "udp", "firmware", "MVR100.HEX"}, 0, "--give-up"},
        {{"--udp", "h", "udp", "firmware", "MVR100.HEX", "--give-up"}, 0, "--give-up"},
    };
    for (const auto& c : cases) {
        const Options o = ParseOptions(c.args);
        // A rejected line gives Command::None, so the seconds of those rows are placeholders and
        // are not compared.
        if (*c.error == '\0') {
            EXPECT_EQ(o.command, Command::UdpFirmware) << o.error;
            EXPECT_EQ(o.giveUpSeconds, c.seconds);
        } else {
            EXPECT_EQ(o.command, Command::None);
            EXPECT_NE(o.error.find(c.error), std::string::npos) << o.error;
        }
    }
    // The help must mention the option and the meaning of code 8, so a change to either has to be
    // made in the usage text too.
    EXPECT_NE(UsageText().find("--give-up S"), std::string::npos);
    EXPECT_NE(UsageText().find("8 firmware image sent but its confirmation lost"),
              std::string::npos);
}
