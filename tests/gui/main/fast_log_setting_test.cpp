// The main window builds its engine with the fast-log-transfer setting.
#include "core/session/engine.h"
#include "tests/gui/main/main_fixture.h"

namespace mvr::test {
namespace {

TEST_F(MainWindowTest, LogsArePacedByDefault) {
    EXPECT_FALSE(form->engine().settings().fastLogTransfer);
}

class FastLogMainWindowTest : public MainWindowTest {
    void configure(platform::Settings& s) override {
        s.setOverride(platform::SettingKey::FastLogTransfer, true);  // as --fast-log-transfer does
    }
};

TEST_F(FastLogMainWindowTest, TheSettingReachesTheEngine) {
    EXPECT_TRUE(form->engine().settings().fastLogTransfer);
}

}  // namespace
}  // namespace mvr::test
