#pragma once
// Login matching: which account, if any, the typed name and password open.
// Password checking itself (salted hashes) is the caller's; the core only fixes
// the order and the exact-text rule.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/app/menu_rules.h"

namespace mvr::app {

struct LoginAccount {
    std::string name;
    UserLevel level;
};

// The main tool's accounts in the order they are tried.
inline constexpr UserLevel kLoginOrder[] = {UserLevel::Super, UserLevel::Admin, UserLevel::User};

// The first account (in the given order) whose name equals `name` exactly
// (case and blanks count) and whose password check passes.  The check runs
// only for accounts whose name matched.  Returns the index of that account.
std::optional<std::size_t> matchLogin(
    std::span<const LoginAccount> accounts, std::string_view name,
    const std::function<bool(std::size_t index)>& passwordMatches);

// Status-bar text of a level: "  Super User Mode", "  Admin User Mode", "  User Mode".
std::string_view levelStatusText(UserLevel level);

inline constexpr std::string_view kLoginFailedText = " Please try again ";

}  // namespace mvr::app
