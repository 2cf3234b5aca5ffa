/*
 * Reports errors as a line on stderr, then either to an installed hook or in a message box.
 * GuardedApplication sends exceptions that escape event delivery down this same path, so the event
 * loop carries on.
 */
#include "gui/common/error_box.h"

#include <QPointer>
#include <cstdio>

#include "gui/common/message_box.h"

namespace mvr::gui {

namespace {
std::function<void(const QString&)>& hook() {
    static std::function<void(const QString&)> h;
    return h;
}
}  // namespace

// An empty function brings the box back.
void setApplicationErrorHook(std::function<void(const QString&)> h) { hook() = std::move(h); }

void showApplicationError(const QString& text, QWidget* parent) {
    std::fprintf(stderr, "error: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    // The hook replaces only the box; the stderr line is already written.
    if (hook()) {
        hook()(text);
        return;
    }
    if (!parent) parent = QApplication::activeWindow();
    showMessageBox(QMessageBox::Critical, QApplication::applicationName(), text, parent,
                   kErrorBoxObjectName);
}

namespace detail {
namespace {
constexpr const char* kNoSharedImages = "QT_XCB_NO_MITSHM";
}

DisplayTransfer::DisplayTransfer() {
    if (qEnvironmentVariableIsSet(kNoSharedImages)) return;
    qputenv(kNoSharedImages, "1");
    // Remembers that the variable is ours, so that restoring never removes a user's own setting.
    set_ = true;
}

void DisplayTransfer::restoreEnvironment() {
    if (set_) qunsetenv(kNoSharedImages);
    set_ = false;
}
}  // namespace detail

// DisplayTransfer is the first base, so the variable is set while QApplication connects.
GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    restoreEnvironment();
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showApplicationError(QString::fromUtf8(e.what()));
    } catch (...) {
        showApplicationError(QStringLiteral("Unknown error"));
    }
    return false;
}

}  // namespace mvr::gui
