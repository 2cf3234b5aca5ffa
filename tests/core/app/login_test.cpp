/*
 * Checks how matchLogin picks an account from an ordered list by exact name, and the status text
 * of each level. The matcher is not handed a password: it passes an account's index to a callback,
 * which compares the typed text with the same place in a parallel list. The result is that index,
 * or nullopt when nothing matches.
 */
#include "core/app/login.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace mvr::app;

namespace {
// The order matters: kPasswords and the indexes 0, 1 and 2 expected below follow it, so an account
// added or moved here needs the same change there.
const std::vector<LoginAccount> kAccounts = {
    {"super", UserLevel::Super}, {"admin", UserLevel::Admin}, {"user", UserLevel::User}};
const std::vector<std::string> kPasswords = {"580736214", "3947", "8047"};
}  // namespace

TEST(Login, MatchesNameAndPasswordExactly) {
    struct Case {
        const char* name;
        const char* password;
        std::optional<std::size_t> index;
    } cases[] = {
        {"super", "580736214", 0},       {"admin", "3947", 1}, {"user", "8047", 2},
        {"user", "3947", std::nullopt},   // another account's password
        {"user ", "8047", std::nullopt},  // trailing blank
        {"User", "8047", std::nullopt},   // case counts
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string typed = c.password;
        auto hit =
            matchLogin(kAccounts, c.name, [&](std::size_t i) { return kPasswords[i] == typed; });
        EXPECT_EQ(hit, c.index) << "'" << c.name << "' / '" << c.password << "'";
    }
}

TEST(Login, FirstAccountInOrderWinsAndOnlyNamedAccountsAreChecked) {
    // Two accounts with one name and password: the higher level, tried first, wins.
    const std::vector<LoginAccount> same = {{"eng", UserLevel::Super}, {"eng", UserLevel::Admin}};
    EXPECT_EQ(matchLogin(same, "eng", [](std::size_t) { return true; }), 0u);

    // The callback records each index and refuses it, so a search that also asked about super or
    // user would leave more than the single 1.
    std::vector<std::size_t> checked;
    matchLogin(kAccounts, "admin", [&](std::size_t i) {
        checked.push_back(i);
        return false;
    });
    EXPECT_EQ(checked, std::vector<std::size_t>{1});
}

TEST(Login, LevelTexts) {
    EXPECT_EQ(levelStatusText(UserLevel::Super), "  Super User Mode");
    EXPECT_EQ(levelStatusText(UserLevel::Admin), "  Admin User Mode");
    EXPECT_EQ(levelStatusText(UserLevel::User), "  User Mode");
}
