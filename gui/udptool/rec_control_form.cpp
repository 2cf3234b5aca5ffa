/*
 * Asks for an id and a password, checks them against the account store and emits loggedIn() on a
 * match. The button and the Enter key both go through check() and differ only after a failure.
 * Because the button accepts the dialog either way, success has to be taken from the signal, not
 * from the dialog's result.
 */
#include "gui/udptool/rec_control_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/fonts.h"
#include "platform/accounts.h"

namespace mvr::gui::udptool {
namespace {
const char* const kCaption = "로그인 ";
const char* const kId = "아이디 ";
const char* const kPassword = "비밀번호 ";
const char* const kLogin = "로그인 ";
const char* const kExit = "나가기 ";
const char* const kTryAgain = " Please try again ";
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TfrmRecControl::TfrmRecControl(const mvr::platform::AccountStore& accounts, QWidget* parent)
    : QDialog(parent), accounts_(accounts) {
    setObjectName("frmRecControl");
    setWindowTitle(u(kCaption));
    setFont(verdanaFont(9));
    setMinimumWidth(280);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    idInput_ = new QLineEdit(this);
    idInput_->setObjectName("ID_Input");
    pwInput_ = new QLineEdit(this);
    pwInput_->setObjectName("PW_Input");
    pwInput_->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(u(kId), this), 0, 0);
    grid->addWidget(idInput_, 0, 1);
    grid->addWidget(new QLabel(u(kPassword), this), 1, 0);
    grid->addWidget(pwInput_, 1, 1);
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    btnLogin_ = new QPushButton(u(kLogin), this);
    btnLogin_->setObjectName("btnLogin");
    // An auto-default button would also be clicked by Enter in the password field, closing the
    // dialog after a failed attempt.
    btnLogin_->setAutoDefault(false);
    btnExit_ = new QPushButton(u(kExit), this);
    btnExit_->setObjectName("btnExit");
    btnExit_->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btnLogin_);
    buttons->addWidget(btnExit_);
    outer->addLayout(buttons);

    connect(btnLogin_, &QPushButton::clicked, this, &TfrmRecControl::loginButton);
    connect(pwInput_, &QLineEdit::returnPressed, this, &TfrmRecControl::loginEnter);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
}

// The password is cleared whatever the outcome, while the id stays for the next try. On success
// the signal goes out before the caller closes the dialog.
bool TfrmRecControl::check() {
    const bool ok = accounts_.login(idInput_->text(), pwInput_->text()).has_value();
    pwInput_->clear();
    if (ok) {
        emit loggedIn();
        return true;
    }
    // Over the main window: the login dialog may already be gone.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), u(kTryAgain), QMessageBox::Ok,
                                parentWidget() ? parentWidget() : this);
    box->setObjectName("msgLogin");
    // open() returns at once, so the box outlives this call and has to delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
    return false;
}

void TfrmRecControl::loginButton() {
    check();
    accept();
}

void TfrmRecControl::loginEnter() {
    if (check()) accept();
}

}  // namespace mvr::gui::udptool
