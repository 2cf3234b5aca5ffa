// The dialogs' polling rules, without any window.
#include "core/app/dialog_rules.h"

#include <gtest/gtest.h>

namespace mvr::app {
namespace {

// The second argument of openingPollState picks the link: false for serial, true for TCP. The
// first eight dialogs expect a state on serial only, FactoryInitial and Initial expect the same
// one on both links, and AlarmTest and TcpAlarmPoint expect none on either.
TEST(DialogRules, OpeningPauseByMenuAndLink) {
    struct Case {
        DialogId id;
        std::optional<std::uint8_t> serial, tcp;
    } cases[] = {
        {DialogId::PointSetting, 20, std::nullopt},
        {DialogId::AlarmDefine, 20, std::nullopt},
        {DialogId::SiteSet, 20, std::nullopt},
        {DialogId::Setting, 20, std::nullopt},
        {DialogId::SetTime, 20, std::nullopt},
        {DialogId::IpSetting, 20, std::nullopt},
        {DialogId::AclSetting, 20, std::nullopt},
        {DialogId::Control, 20, std::nullopt},
        {DialogId::FactoryInitial, 20, 20},
        {DialogId::AlarmTest, std::nullopt, std::nullopt},
        {DialogId::Initial, 23, 23},
        {DialogId::TcpAlarmPoint, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // An empty optional equals only another empty one, so a returned 0 would fail a nullopt
        // row. The id is streamed as a number to identify the failing row.
        EXPECT_EQ(openingPollState(c.id, false), c.serial) << static_cast<int>(c.id);
        EXPECT_EQ(openingPollState(c.id, true), c.tcp) << static_cast<int>(c.id);
    }
}

// The way of closing matters per dialog, so one row cannot be inferred from another: Setting acts
// unconditionally on ExitButton but only if paused otherwise, while FactoryInitial has the paused
// condition on ExitButton itself.
TEST(DialogRules, ClosingRules) {
    struct Case {
        DialogId id;
        CloseWay way;
        bool onlyIfPaused, resetPollIndex, enableTimer;
    } cases[] = {
        {DialogId::PointSetting, CloseWay::ExitButton, false, true, true},
        {DialogId::PointSetting, CloseWay::Other, true, true, false},
        {DialogId::AlarmDefine, CloseWay::Other, false, true, true},
        {DialogId::IpSetting, CloseWay::Other, false, true, true},
        {DialogId::AclSetting, CloseWay::ExitButton, false, false, true},
        {DialogId::SiteSet, CloseWay::Other, false, false, true},
        {DialogId::SetTime, CloseWay::Other, true, true, true},
        {DialogId::Setting, CloseWay::ExitButton, false, false, true},
        {DialogId::Setting, CloseWay::Other, true, false, false},
        {DialogId::Initial, CloseWay::Other, false, true, false},
        {DialogId::Control, CloseWay::ExitButton, false, true, false},
        {DialogId::Control, CloseWay::Other, true, true, false},
        {DialogId::FactoryInitial, CloseWay::ExitButton, true, true, false},
        {DialogId::AlarmTest, CloseWay::Other, false, true, false},
        {DialogId::TcpAlarmPoint, CloseWay::ExitButton, false, false, true},
        {DialogId::TcpAlarmPoint, CloseWay::Other, true, false, false},
    };
    for (const Case& c : cases) {
        const auto rule = closingRule(c.id, c.way);
        // Must be an ASSERT, since the rule is dereferenced just below; a missing rule therefore
        // ends the test and leaves the later rows unchecked.
        ASSERT_TRUE(rule) << static_cast<int>(c.id);
        EXPECT_EQ(rule->onlyIfPaused, c.onlyIfPaused) << static_cast<int>(c.id);
        EXPECT_EQ(rule->resetPollIndex, c.resetPollIndex) << static_cast<int>(c.id);
        EXPECT_EQ(rule->enableTimer, c.enableTimer) << static_cast<int>(c.id);
    }
}

// Covers the four outcomes: a different dialog per link, a dialog on serial only, the same dialog
// on both, and none at all.
TEST(DialogRules, WhatEachCommandOpensOnEachLink) {
    struct Case {
        MenuItem command;
        std::optional<DialogId> serial, tcp;
    } cases[] = {
        {MenuItem::mSystemOperation, DialogId::PointSetting, DialogId::TcpAlarmPoint},
        {MenuItem::mACLSet, DialogId::AclSetting, std::nullopt},
        {MenuItem::mFactoryInitial, DialogId::FactoryInitial, DialogId::FactoryInitial},
        {MenuItem::mInitialLog, DialogId::Initial, DialogId::Initial},
        {MenuItem::mRectifierManager, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dialogFor(c.command, false), c.serial) << menuItemName(c.command);
        EXPECT_EQ(dialogFor(c.command, true), c.tcp) << menuItemName(c.command);
    }
}

// Every command the status decode leaves dark over TCP says why; the ones it
// enables there say nothing.
TEST(DialogRules, TcpDisabledCommandsSayWhy) {
    // Both menus start from defaults and go through the same two decodes, in the same order and at
    // the same user level, so any difference between them comes from the link alone.
    MenuEnabling m;
    applyStatusBlockDecoded(m, /*serialLink=*/true, UserLevel::Super);
    applyNetworkBlockDecoded(m, /*serialLink=*/true);
    MenuEnabling tcp;
    applyStatusBlockDecoded(tcp, /*serialLink=*/false, UserLevel::Super);
    applyNetworkBlockDecoded(tcp, /*serialLink=*/false);
    for (std::size_t i = 0; i < kMenuItemCount; ++i) {
        const auto item = static_cast<MenuItem>(i);
        // Left out of the comparison, so neither its enabling nor its reason is checked here.
        if (item == MenuItem::Image1) continue;
        // A command dark on both links is not serial-only, so it must give no reason, just like
        // one enabled over TCP.
        const bool serialOnly = m[item] && !tcp[item];
        // Comparing the two booleans checks both directions: a missing reason fails, and so does a
        // superfluous one.
        EXPECT_EQ(!tcpDisabledReason(item).empty(), serialOnly) << menuItemName(item);
    }
    EXPECT_EQ(tcpDisabledReason(MenuItem::mIPSet),
              "Over TCP the controller does not accept this setting");
}

}  // namespace
}  // namespace mvr::app
