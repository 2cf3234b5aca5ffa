#pragma once
// After a login with a password that is still the default: said once, in the
// status bar, with the command that changes it.  No box: the login itself goes
// on as always.
#include <QStatusBar>
#include <QString>
#include <optional>

namespace mvr::gui {

inline constexpr int kPasswordNoticeMs = 20000;

inline void showPasswordNotice(QStatusBar* bar, const std::optional<QString>& notice) {
    if (bar && notice) bar->showMessage(*notice, kPasswordNoticeMs);
}

}  // namespace mvr::gui
