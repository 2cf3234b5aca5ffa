/*
 * Finds the first account whose name and password both fit, and gives each user level its
 * status-bar text.
 */
#include "core/app/login.h"

namespace mvr::app {

std::optional<std::size_t> matchLogin(
    std::span<const LoginAccount> accounts, std::string_view name,
    const std::function<bool(std::size_t index)>& passwordMatches) {
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        // A failed password does not end the search, so a later account with the same name still
        // gets its turn.
        if (accounts[i].name == name && passwordMatches(i)) return i;
    }
    return std::nullopt;
}

std::string_view levelStatusText(UserLevel level) {
    switch (level) {
        case UserLevel::Super:
            return "  Super User Mode";
        case UserLevel::Admin:
            return "  Admin User Mode";
        case UserLevel::User:
            break;
    }
    return "  User Mode";
}

}  // namespace mvr::app
