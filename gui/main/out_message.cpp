/*
 * Asks the user to confirm a disconnect or a logout and holds back the engine's polling while the
 * question is open. The constructor pauses the poll timer, so each dialog built must end through
 * done(), where both buttons, Esc and the close box meet. A yes hands the mode to the host's
 * linkClosed(); any other way out resumes polling.
 */
#include "gui/main/out_message.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/session/engine.h"
#include "gui/main/main_window_host.h"

namespace mvr::gui {

namespace {
const char* const kCaption = "주의 ";
const char* const kQuestion = "정말 실행하겠습니까 ?";
const char* const kYes = "예 ";
const char* const kLeave = "나가기 ";
const char* const kDisconnectGroup = "Disconnect";
const char* const kLogoutGroup = "Logout";
}  // namespace

TOutMessage::TOutMessage(MainWindowHost& host, app::CloseMode mode, QWidget* parent)
    : QDialog(parent), host_(host), mode_(mode) {
    setObjectName("OutMessage");
    setWindowTitle(QString::fromUtf8(kCaption));
    // Qt deletes the dialog once it closes, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);

    auto* group = new QGroupBox(
        QString::fromUtf8(mode == app::CloseMode::Disconnect ? kDisconnectGroup : kLogoutGroup),
        this);
    group->setObjectName("GroupBox1");
    auto* text = new QLabel(QString::fromUtf8(kQuestion), group);
    text->setObjectName("Label1");
    text->setAlignment(Qt::AlignCenter);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(text);

    auto* yes = new QPushButton(QString::fromUtf8(kYes), this);
    yes->setObjectName("btnYes");
    auto* leave = new QPushButton(QString::fromUtf8(kLeave), this);
    leave->setObjectName("btnExit");
    // Enter pressed right after opening declines, leaving the link open.
    leave->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(leave);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    setFixedSize(300, 150);

    connect(yes, &QPushButton::clicked, this, &TOutMessage::onYes);
    connect(leave, &QPushButton::clicked, this, &TOutMessage::reject);

    host_.engine().pausePollTimer();
}

void TOutMessage::onYes() {
    // Set before linkClosed() and accept(), because done() reads it to decide whether polling
    // resumes.
    confirmed_ = true;
    host_.linkClosed(mode_);
    accept();
}

void TOutMessage::done(int result) {
    // Closing by the close box or Esc counts as "나가기 ": otherwise polling
    // would stay stopped with the link still open.
    if (!finished_) {
        // Keeps a repeated done() from resuming the timer twice.
        finished_ = true;
        if (!confirmed_) host_.engine().resumePollTimer();
    }
    QDialog::done(result);
}

}  // namespace mvr::gui
