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

// A QApplication whose event delivery catches what handlers throw.
class GuardedApplication final : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace mvr::gui
