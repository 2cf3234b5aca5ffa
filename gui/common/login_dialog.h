#pragma once
// TfrmRecControl "로그인 " of both tools: account name and password.  The
// check runs on "로그인 " and on Enter in PW_Input; the button closes the
// dialog whatever the outcome, Enter only on success.  A refusal is shown as
// " Please try again " in a box that stays on screen on both paths.  On a
// first start the accounts may still be being prepared: the button then
// waits, with a note beside it, until they are.  The password check itself
// (a key derivation of tens of milliseconds) runs on a thread of its own, the
// button off and a note shown meanwhile, so that the window never stops.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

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
    // An account opened (its index in the store): the caller does what a
    // login does, before loggedIn().
    using Accept = std::function<void(int account)>;
    // Shows the refusal text in the tool's box over `over`.
    using Refuse = std::function<void(const QString& text, QWidget* over)>;

    TfrmRecControl(platform::AccountStore& accounts, Accept accept, Refuse refuse,
                   QWidget* parent = nullptr);
    TfrmRecControl(const TfrmRecControl&) = delete;
    TfrmRecControl& operator=(const TfrmRecControl&) = delete;

    void loginButton();  // "로그인 "
    void loginEnter();   // Enter in the password field

    // Waits (button off, note shown) until the store's hashes are there.
    void waitForAccounts();
    bool waiting() const { return waiting_; }
    // True while a password is being checked.
    bool checking() const { return checking_; }

    void done(int result) override;

signals:
    void loggedIn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Path { Button, Enter };
    void startCheck(Path path);
    void checked(Path path, std::optional<int> account);
    void showBusy();

    platform::AccountStore& accounts_;
    Accept accept_;
    Refuse refuse_;
    QLineEdit* idInput_ = nullptr;
    QLineEdit* pwInput_ = nullptr;
    QPushButton* loginButton_ = nullptr;
    QLabel* waitNote_ = nullptr;
    bool waiting_ = false;
    bool checking_ = false;
    // Closed (or leaving): a check that reports now is dropped.
    bool finished_ = false;
};

}  // namespace mvr::gui
