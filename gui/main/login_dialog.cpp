/*
 * Asks for an account name and password and passes them to the host, which decides whether they
 * match and is told the level on success. The button and Enter in the password field share one
 * check but differ after a refusal: the button closes the dialog, Enter leaves it open for another
 * try.
 */
#include "gui/main/login_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/app/login.h"
#include "gui/main/main_window_host.h"

namespace mvr::gui {

namespace {
const char* const kCaption = "로그인 ";
const char* const kIdLabel = "아이디 ";
const char* const kPwLabel = "비밀번호 ";
const char* const kLogin = "로그인 ";
const char* const kLeave = "나가기 ";
}  // namespace

TfrmRecControl::TfrmRecControl(MainWindowHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName("frmRecControl");
    setWindowTitle(QString::fromUtf8(kCaption));
    // The dialog deletes itself once closed, so it must be created with new and not used after
    // accept or reject.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);

    auto* idLabel = new QLabel(QString::fromUtf8(kIdLabel), this);
    auto* pwLabel = new QLabel(QString::fromUtf8(kPwLabel), this);
    id_ = new QLineEdit(this);
    id_->setObjectName("ID_Input");
    pw_ = new QLineEdit(this);
    pw_->setObjectName("PW_Input");
    pw_->setEchoMode(QLineEdit::Password);
    auto* login = new QPushButton(QString::fromUtf8(kLogin), this);
    login->setObjectName("btnLogin");
    auto* leave = new QPushButton(QString::fromUtf8(kLeave), this);
    leave->setObjectName("btnExit");
    // Enter is handled by the fields themselves, never by a default button.
    for (QPushButton* b : {login, leave}) {
        // Push buttons in a dialog are auto-default unless told otherwise; Enter in the password
        // field would then also click one and could run the check twice.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* grid = new QGridLayout;
    grid->addWidget(idLabel, 0, 0);
    grid->addWidget(id_, 0, 1);
    grid->addWidget(pwLabel, 1, 0);
    grid->addWidget(pw_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login);
    buttons->addWidget(leave);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setFixedSize(300, 140);

    connect(login, &QPushButton::clicked, this, &TfrmRecControl::onLoginButton);
    connect(leave, &QPushButton::clicked, this, &TfrmRecControl::reject);
    connect(pw_, &QLineEdit::returnPressed, this, &TfrmRecControl::onPasswordEnter);
    // Enter in the name field only moves on to the password. The overload must be named because
    // setFocus also has a form taking a focus reason.
    connect(id_, &QLineEdit::returnPressed, pw_, qOverload<>(&QLineEdit::setFocus));
}

// Leaves closing to the caller. After a refusal the password is still in its field, and only a
// match clears it here, before the host is told.
bool TfrmRecControl::checkLogin(QWidget* over) {
    const auto level = host_.checkLogin(id_->text(), pw_->text());
    if (!level) {
        host_.showMessage(
            MessageStyle::Plain,
            QString::fromUtf8(app::kLoginFailedText.data(), app::kLoginFailedText.size()), over);
        return false;
    }
    pw_->clear();
    host_.loginSucceeded(*level);
    return true;
}

void TfrmRecControl::onLoginButton() {
    // The button closes the dialog after its check whatever the outcome.
    // The refusal goes over the main window: this dialog is about to close.
    const bool ok = checkLogin(nullptr);
    // Needed for the refused case, where the check has left the password in place.
    pw_->clear();
    if (ok) {
        accept();
    } else {
        reject();
    }
}

void TfrmRecControl::onPasswordEnter() {
    // A refusal appears over this dialog, which stays open with both fields as typed, ready to be
    // corrected.
    if (checkLogin(this)) accept();
}

}  // namespace mvr::gui
