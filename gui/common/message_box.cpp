/*
 * Opens a message box without waiting for its answer; the box deletes itself on closing, so
 * callers must not keep the returned pointer.
 */
#include "gui/common/message_box.h"

#include <QApplication>

namespace mvr::gui {

QMessageBox* showMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                            QWidget* over, const QString& objectName) {
    if (!over) over = QApplication::activeModalWidget();
    if (!over) over = QApplication::activeWindow();
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, over);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With no window to block, input to the whole application is blocked.
    box->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
    return box;
}

}  // namespace mvr::gui
