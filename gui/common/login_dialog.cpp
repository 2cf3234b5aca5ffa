/*
 * Asks for an account name and password and has the account store check them in the background.
 * Button and Enter share one check; the path taken is carried along to checked(), which decides
 * whether a refusal closes the dialog. Two flags, waiting for the store and checking a password,
 * block new checks and drive the note and the button through showBusy().
 */
#include "gui/common/login_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app/login.h"
#include "gui/common/text.h"
#include "platform/accounts.h"

namespace mvr::gui {

namespace {
const char* const kCaption = "로그인 ";
const char* const kIdLabel = "아이디 ";
const char* const kPwLabel = "비밀번호 ";
const char* const kLogin = "로그인 ";
const char* const kLeave = "나가기 ";
const char* const kPreparing = "Preparing accounts…";
const char* const kChecking = "Checking the password…";
}  // namespace

TfrmRecControl::TfrmRecControl(platform::AccountStore& accounts, Accept accept, Refuse refuse,
                               QWidget* parent)
    : QDialog(parent), accounts_(accounts), accept_(std::move(accept)), refuse_(std::move(refuse)) {
    setObjectName("frmRecControl");
    setWindowTitle(u(kCaption));
    // The dialog must therefore be made with new, and a pointer to it is not valid for long after
    // it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);

    idInput_ = new QLineEdit(this);
    idInput_->setObjectName("ID_Input");
    pwInput_ = new QLineEdit(this);
    pwInput_->setObjectName("PW_Input");
    pwInput_->setEchoMode(QLineEdit::Password);
    auto* login = new QPushButton(u(kLogin), this);
    login->setObjectName("btnLogin");
    loginButton_ = login;
    waitNote_ = new QLabel(u(kPreparing), this);
    waitNote_->setObjectName("lblPreparing");
    waitNote_->hide();
    auto* leave = new QPushButton(u(kLeave), this);
    leave->setObjectName("btnExit");
    // Enter is the password field's, never a default button's.
    for (QPushButton* b : {login, leave}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u(kIdLabel), this), 0, 0);
    grid->addWidget(idInput_, 0, 1);
    grid->addWidget(new QLabel(u(kPwLabel), this), 1, 0);
    grid->addWidget(pwInput_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login);
    buttons->addWidget(leave);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(waitNote_, 0, Qt::AlignRight);
    layout->addLayout(buttons);
    setFixedSize(300, 140);

    // The key is taken here: passed on, the dialog would press the refusal
    // box's own default button and close it before it is seen.
    pwInput_->installEventFilter(this);
    connect(login, &QPushButton::clicked, this, &TfrmRecControl::loginButton);
    connect(leave, &QPushButton::clicked, this, &TfrmRecControl::reject);
    // Enter in the name field only moves on to the password; it starts no check.
    connect(idInput_, &QLineEdit::returnPressed, pwInput_, qOverload<>(&QLineEdit::setFocus));
}

bool TfrmRecControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pwInput_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            loginEnter();
            // Taken even when loginEnter() ignores it because a check or the wait is still
            // running.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmRecControl::waitForAccounts() {
    if (accounts_.ready()) return;
    waiting_ = true;
    showBusy();
    accounts_.whenReady(this, [this] {
        waiting_ = false;
        showBusy();
    });
}

// Call this after each change of waiting_ or checking_. The two can overlap in principle, so the
// button comes back only when both are false, and the checking text wins over the preparing one.
void TfrmRecControl::showBusy() {
    const bool busy = waiting_ || checking_;
    waitNote_->setText(u(checking_ ? kChecking : kPreparing));
    waitNote_->setVisible(busy);
    loginButton_->setEnabled(!busy);
    // What is being checked stays what was typed.
    idInput_->setReadOnly(checking_);
    pwInput_->setReadOnly(checking_);
}

void TfrmRecControl::loginButton() {
    if (waiting_ || checking_) return;
    startCheck(Path::Button);
}

void TfrmRecControl::loginEnter() {
    // The disabled button does not stop the Enter key, so the flags are tested here as well.
    if (waiting_ || checking_) return;
    startCheck(Path::Enter);
}

void TfrmRecControl::startCheck(Path path) {
    // Set before the check is handed over, so that a second Enter meanwhile finds it and returns.
    checking_ = true;
    showBusy();
    accounts_.loginInBackground(
        this, idInput_->text(), pwInput_->text(),
        [this, path](std::optional<int> account) { checked(path, account); });
}

void TfrmRecControl::checked(Path path, std::optional<int> account) {
    checking_ = false;
    showBusy();
    if (finished_) return;  // left while the check ran
    // Tests whether there is an index, not its value: account 0 is a successful login too.
    if (account) {
        // The caller's login work comes first, then the signal, and the dialog closes last, so
        // listeners to loggedIn() find that work done.
        if (accept_) accept_(*account);
        pwInput_->clear();
        emit loggedIn();
        accept();
        return;
    }
    // On this path the dialog stays open with checking_ already cleared, so the engineer can
    // correct the password and press Enter again.
    if (path == Path::Enter) {
        // Refused: the fields stay as typed and the box stands over the dialog.
        if (refuse_) refuse_(u(app::kLoginFailedText), this);
        return;
    }
    // The dialog closes whatever the outcome, so a refusal goes over the
    // window behind it, where it outlives the dialog.
    QWidget* behind = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent the callback gets null and has to choose the window itself.
    if (refuse_) refuse_(u(app::kLoginFailedText), behind);
    pwInput_->clear();
    reject();
}

// accept() and reject() both end here, so finished_ covers every such way out. A check still
// running then reports to checked(), which returns before accept_ is called: leaving cancels the
// login even if the password was right.
void TfrmRecControl::done(int result) {
    finished_ = true;
    QDialog::done(result);
}

}  // namespace mvr::gui
