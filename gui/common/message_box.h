#pragma once
// The one message box of both tools: a fixed text over the window the engineer
// is looking at, window-modal, deleted when closed.  It never blocks: the
// caller goes on at once and timers and replies keep running.
#include <QMessageBox>
#include <QString>

class QWidget;

namespace mvr::gui {

// Over `over`; when null, over the modal dialog in front, else the active window.
QMessageBox* showMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                            QWidget* over, const QString& objectName);

}  // namespace mvr::gui
