#pragma once
// The login dialog checks a password on a thread of its own: waits (running the
// event loop) until every check has reported; true unless one is still running.
#include <QApplication>
#include <QTest>

#include "gui/common/login_dialog.h"

namespace mvr::test {

inline bool waitForLoginChecks() {
    return QTest::qWaitFor([] {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* dialog = qobject_cast<gui::TfrmRecControl*>(w);
            if (dialog && dialog->checking()) return false;
        }
        return true;
    });
}

}  // namespace mvr::test
