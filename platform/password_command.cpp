/*
 * Changes one account's password from the console, returning 0 when it was stored and 1 otherwise.
 * Messages go to stderr, and the store is touched only after all input has been accepted.
 */
#include "platform/password_command.h"

#include <unistd.h>

#include <cstdio>

#include "platform/accounts.h"

namespace mvr::platform {

int changePasswordFromConsole(AccountStore& accounts, const QString& key,
                              const QString& settingsFileName) {
    const auto first = readSecretLine(QStringLiteral("New password for %1: ").arg(key));
    // Covers both a read that gave nothing and an empty line, so an empty password cannot be set
    // here.
    if (!first || first->isEmpty()) {
        std::fprintf(stderr, "No password given; nothing changed.\n");
        return 1;
    }
    // A typing slip at a terminal would lock the engineer out; a pipe is trusted.
    if (isatty(0)) {
        const auto again = readSecretLine(QStringLiteral("Again: "));
        if (!again || *again != *first) {
            std::fprintf(stderr, "The passwords differ; nothing changed.\n");
            return 1;
        }
    }
    // Held in a variable because both messages below print from its buffer.
    const QByteArray file = settingsFileName.toLocal8Bit();
    if (!accounts.setPassword(key, *first)) {
        std::fprintf(stderr, "Could not write %s\n", file.constData());
        return 1;
    }
    std::fprintf(stderr, "Password of '%s' changed in %s\n", key.toLocal8Bit().constData(),
                 file.constData());
    return 0;
}

}  // namespace mvr::platform
