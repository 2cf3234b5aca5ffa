#pragma once
// TfrmRecControl "로그인 " of both tools: account name and password.  The
// check runs on "로그인 " and on Enter in PW_Input; the button closes the
// dialog whatever the outcome, Enter only on success.  A refusal is shown as
// " Please try again " in a box that stays on screen on both paths.  On a
// first start the accounts may still be being prepared: the button then
// waits, with a note beside it, until they are.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mvr::platform {
class AccountStore;
}

namespace mvr::gui {

class TfrmRecControl final : public QDialog {
    Q_OBJECT
public:
    // True when the name and password open an account (the caller then does
    // what a login does).
    using Check = std::function<bool(const QString& name, const QString& password)>;
    // Shows the refusal text in the tool's box over `over`.
    using Refuse = std::function<void(const QString& text, QWidget* over)>;

    TfrmRecControl(Check check, Refuse refuse, QWidget* parent = nullptr);
    TfrmRecControl(const TfrmRecControl&) = delete;
    TfrmRecControl& operator=(const TfrmRecControl&) = delete;

    void loginButton();  // "로그인 "
    void loginEnter();   // Enter in the password field

    // Waits (button off, note shown) until the store's hashes are there.
    void waitFor(platform::AccountStore& accounts);
    bool waiting() const { return waiting_; }

signals:
    void loggedIn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool check(QWidget* refusalOver);
    void setWaiting(bool waiting);

    Check check_;
    Refuse refuse_;
    QLineEdit* idInput_ = nullptr;
    QLineEdit* pwInput_ = nullptr;
    QPushButton* loginButton_ = nullptr;
    QLabel* waitNote_ = nullptr;
    bool waiting_ = false;
};

}  // namespace mvr::gui
