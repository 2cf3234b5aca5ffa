#pragma once
// `--set-password` of both tools: asks for the new password on standard input
// (twice at a terminal), stores its hash and says where.
#include <QString>

namespace mvr::platform {

class AccountStore;

// Exit status: 0 changed, 1 nothing changed (no password, a mismatch, or a
// file that could not be written).  Messages go to standard error.
int changePasswordFromConsole(AccountStore& accounts, const QString& key,
                              const QString& settingsFileName);

}  // namespace mvr::platform
