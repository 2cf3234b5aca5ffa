#pragma once
// TfrmRecControl "로그인 ": the administrator login that unlocks the tool.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace mvr::platform {
class AccountStore;
}

namespace mvr::gui::udptool {

class TfrmRecControl final : public QDialog {
    Q_OBJECT
public:
    TfrmRecControl(const mvr::platform::AccountStore& accounts, QWidget* parent = nullptr);
    TfrmRecControl(const TfrmRecControl&) = delete;
    TfrmRecControl& operator=(const TfrmRecControl&) = delete;

    // "로그인 ": checks and closes in every case.
    void loginButton();
    // Enter in the password field: a failed attempt leaves the dialog open.
    void loginEnter();

signals:
    void loggedIn();

private:
    bool check();

    const mvr::platform::AccountStore& accounts_;
    QLineEdit* idInput_ = nullptr;
    QLineEdit* pwInput_ = nullptr;
    QPushButton* btnLogin_ = nullptr;
    QPushButton* btnExit_ = nullptr;
};

}  // namespace mvr::gui::udptool
