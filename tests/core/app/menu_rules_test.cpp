/*
 * Checks which menu items are enabled at each stage of a session. A MenuEnabling starts from
 * initialMenus and is changed in place by login, connect, the decoding of two blocks and the
 * closing of the link, so the order of the calls shapes the result. A helper plays the usual
 * sequence, another turns the outcome into a set of names, and the tests compare that with sets
 * built from shared constants. The last test pins the menu bar's captions, their grouping and the
 * lookup by name.
 */
#include "core/app/menu_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace mvr::app;
using M = MenuItem;

namespace {
// The enabled items, by name, so a failure lists what differs.
std::set<std::string> enabledNames(const MenuEnabling& m) {
    std::set<std::string> out;
    // The index is cast straight to MenuItem, which relies on the enumerators running from 0 to
    // kMenuItemCount - 1 without gaps.
    for (std::size_t i = 0; i < kMenuItemCount; ++i) {
        if (m[static_cast<MenuItem>(i)])
            out.insert(std::string(menuItemName(static_cast<MenuItem>(i))));
    }
    return out;
}

// Both decodes must get the same link type, or the result mixes two kinds of session. The level
// goes to the status block alone.
MenuEnabling connectedAndDecoded(bool serial, UserLevel level) {
    MenuEnabling m = initialMenus();
    applyLogin(m);
    applyConnect(m);
    applyStatusBlockDecoded(m, serial, level);
    applyNetworkBlockDecoded(m, serial);
    return m;
}

const std::set<std::string> kStarted = {"mExit", "mLogin", "Orvento1"};
const std::set<std::string> kLoggedIn = {"mExit", "mConnect", "mLogout", "Orvento1"};
const std::set<std::string> kConnectedCommon = {"mExit",        "mDisconnect",      "mLogout",
                                                "Orvento1",     "mSystemOperation", "mRectMansger",
                                                "mSiteManager", "mAlarmManager"};
// What a serial link adds for all three levels; the table below appends what depends on the level.
const std::set<std::string> kSerialCommon = {"mDataTimeSet", "mIPSet",   "mControllerReset",
                                             "mAlarmLog",    "mDataLog", "mACLSet"};

// Takes the first set by value, so the shared constants stay as they are and calls can be nested.
std::set<std::string> unite(std::set<std::string> a, const std::vector<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}
}  // namespace

TEST(MenuRules, StartLoginConnect) {
    MenuEnabling m = initialMenus();
    EXPECT_EQ(enabledNames(m), kStarted);
    applyLogin(m);
    EXPECT_EQ(enabledNames(m), kLoggedIn);
    applyConnect(m);
    EXPECT_EQ(enabledNames(m),
              (std::set<std::string>{"mExit", "mDisconnect", "mLogout", "Orvento1"}));
}

TEST(MenuRules, LeavingTheConnectDialogGivesConnectBack) {
    MenuEnabling m = initialMenus();
    applyLogin(m);
    applyConnectDialogLeft(m);
    EXPECT_EQ(enabledNames(m), kLoggedIn);
}

TEST(MenuRules, DecodedMenusByLinkAndLevel) {
    struct Case {
        bool serial;
        UserLevel level;
        std::set<std::string> expected;
    } cases[] = {
        // Over TCP the level changes nothing and the serial-only items stay dark.
        {false, UserLevel::Super, kConnectedCommon},
        {false, UserLevel::Admin, kConnectedCommon},
        {false, UserLevel::User, kConnectedCommon},
        {true, UserLevel::Super,
         unite(unite(kConnectedCommon, {kSerialCommon.begin(), kSerialCommon.end()}),
               {"mEventLog", "mMeasurementSet", "mFactoryInitial", "mAlarmTest", "mInitialLog",
                "Image1"})},
        {true, UserLevel::Admin,
         unite(unite(kConnectedCommon, {kSerialCommon.begin(), kSerialCommon.end()}),
               {"mEventLog", "mAlarmTest", "Image1"})},
        {true, UserLevel::User,
         unite(kConnectedCommon, {kSerialCommon.begin(), kSerialCommon.end()})},
    };
    // The sets add up in layers: over serial a user has 8 + 6 = 14 items, an admin 3 more and a
    // super user 6 more.
    for (const auto& c : cases) {
        EXPECT_EQ(enabledNames(connectedAndDecoded(c.serial, c.level)), c.expected)
            << (c.serial ? "serial" : "tcp") << " level " << static_cast<int>(c.level);
    }
}

TEST(MenuRules, UserLevelTakesBackWhatTheSameDecodeEnabled) {
    // The user loses "이벤트 이력 " although the serial step enabled it; "이력 초기화 "
    // is left as it was.
    MenuEnabling m = initialMenus();
    // Switched on by hand because the starting state has it off; otherwise "left alone" and
    // "switched off" would look the same at the end.
    m.set(M::mInitialLog, true);
    applyStatusBlockDecoded(m, true, UserLevel::User);
    EXPECT_FALSE(m[M::mEventLog]);
    EXPECT_TRUE(m[M::mInitialLog]);
}

TEST(MenuRules, DisconnectAndLogoutRestoreTheirStates) {
    for (bool serial : {true, false}) {
        MenuEnabling m = connectedAndDecoded(serial, UserLevel::Super);
        applyLinkClosed(m, CloseMode::Disconnect);
        // The counter hot spot keeps its level until the session ends.
        EXPECT_EQ(enabledNames(m), serial ? unite(kLoggedIn, {"Image1"}) : kLoggedIn) << serial;

        // Built anew because applyLinkClosed changed the menus in place. Logout also takes Image1
        // away, so both links end in the starting state.
        m = connectedAndDecoded(serial, UserLevel::Super);
        applyLinkClosed(m, CloseMode::Logout);
        EXPECT_EQ(enabledNames(m), kStarted) << serial;
    }
}

TEST(MenuRules, MenuBarTable) {
    // The table is flattened to one string, with "[...]" for a top menu, "|" for a separator and
    // ";" after each entry. Each top menu owns the slice of kMenuEntries given by first and count,
    // so a wrong range shows as captions under the wrong menu.
    std::string captions;
    for (const TopMenu& top : kTopMenus) {
        captions += "[" + std::string(top.caption) + "]";
        for (std::size_t i = top.first; i < top.first + top.count; ++i) {
            const MenuEntry& e = kMenuEntries[i];
            captions += std::string(e.separatorBefore ? "|" : "") + std::string(e.caption) + ";";
        }
    }
    EXPECT_EQ(
        captions,
        "[나가기 ]|종료 ;"
        "[접속 ]연결하기 ;연결끊기 ;|로그인 ;로그아웃 ;"
        "[조회/설정 ]알람 설정 ;운용/알람 설정 ;정류유니트 관리 ;제어유니트 관리 ;|계측값 설정 ;"
        "날짜/시간 설정 ;IP 설정 ;ACL 설정;|제어보드 리셋 ;공장 초기화 ;경보 시험 ;"
        "[이력 ]알람 이력 ;데이터 이력 ;이벤트 이력 ;이력 초기화 ;"
        "[홈페이지 ]Orvento ;");
    // The lookup goes by the item's stored name, which is spelled differently from the enumerator
    // here. An unknown name gives nullopt.
    EXPECT_EQ(menuItemByName("mRectMansger"), M::mRectifierManager);
    EXPECT_EQ(menuItemByName("mNothing"), std::nullopt);
}
