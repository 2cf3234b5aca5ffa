#pragma once
// The application's general error box: errors that a handler did not catch
// itself, and conversion errors of the dialogs' fields, are shown here and the
// program carries on.  The box is window-modal but never blocks the caller.
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

class QWidget;

namespace mvr::gui {

inline constexpr const char* kErrorBoxObjectName = "ApplicationErrorBox";

// Shows `text` in the error box over `parent` (the active window when null).
void showApplicationError(const QString& text, QWidget* parent = nullptr);

// Tests and other front ends may take the messages instead of a box.
void setApplicationErrorHook(std::function<void(const QString&)> hook);

// Runs a handler; anything it throws goes to the error box.
template <typename F>
void runGuarded(QWidget* parent, F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        showApplicationError(QString::fromUtf8(e.what()), parent);
    } catch (...) {
        showApplicationError(QStringLiteral("Unknown error"), parent);
    }
}

namespace detail {
// Set up before the application connects to the display (a base class
// constructed before QApplication): repaints go to the X server over its
// socket instead of its shared memory.  The windows repaint small areas
// often (the diagram's flow lines ten times a second, changed fields twice a
// second), and with shared memory each repaint first waits for the server to
// be done with the last one, a round trip per frame; a small area sent over
// the socket costs less and nothing waits.  The pixels are the same.  A
// QT_XCB_NO_MITSHM already set by the user is left as it is.
class DisplayTransfer {
protected:
    DisplayTransfer();
    // Children started later (a browser for the home page) get the
    // environment as it was.
    void restoreEnvironment();

private:
    bool set_ = false;
};
}  // namespace detail

// A QApplication whose event delivery catches what handlers throw.
class GuardedApplication final : private detail::DisplayTransfer, public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace mvr::gui
