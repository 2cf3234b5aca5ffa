#pragma once
// TfrmRecControl "로그인 ": account name and password.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace mvr::gui {

class MainWindowHost;

class TfrmRecControl final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRecControl(MainWindowHost& host, QWidget* parent = nullptr);
    TfrmRecControl(const TfrmRecControl&) = delete;
    TfrmRecControl& operator=(const TfrmRecControl&) = delete;

    // The check of "로그인 " and of Enter in PW_Input; true when an account
    // matched.  A refusal is shown over `over` (the main window when null).
    bool checkLogin(QWidget* over);

private:
    void onLoginButton();
    void onPasswordEnter();

    MainWindowHost& host_;
    QLineEdit* id_ = nullptr;
    QLineEdit* pw_ = nullptr;
};

}  // namespace mvr::gui
