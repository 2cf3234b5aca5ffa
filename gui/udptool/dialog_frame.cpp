/*
 * Sets up a dialog's identity and font, then adds a foot row of two buttons in which the exit
 * button alone is wired; the caller connects the other to its own apply step.
 */
#include "gui/udptool/dialog_frame.h"

#include <QBoxLayout>
#include <QPushButton>

#include "gui/common/fonts.h"

namespace mvr::gui::udptool {
namespace {
const char* const kSet = "설정 ";
const char* const kExit = "나가기 ";
}  // namespace

void InitDialog(QDialog* dialog, const char* objectName, const char* caption) {
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setWindowTitle(QString::fromUtf8(caption));
    dialog->setFont(verdanaFont(9));
}

SetExitButtons AddSetExitButtons(QDialog* dialog, QBoxLayout* outer) {
    SetExitButtons b;
    auto* row = new QHBoxLayout;
    b.set = new QPushButton(QString::fromUtf8(kSet), dialog);
    b.set->setObjectName("btnSet");
    b.exit = new QPushButton(QString::fromUtf8(kExit), dialog);
    b.exit->setObjectName("btnExit");
    // The stretch comes first and takes the spare width, which pushes both buttons to the right.
    row->addStretch(1);
    row->addWidget(b.set);
    row->addWidget(b.exit);
    outer->addLayout(row);
    QObject::connect(b.exit, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

}  // namespace mvr::gui::udptool
