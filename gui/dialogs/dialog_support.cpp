/*
 * Gives the settings dialogs their common life cycle and small control factories. Construction
 * registers the dialog as the host's listener; closing, by whichever path, unregisters it and
 * reports the way of closing once, with closed_ as the guard. Between the two, derived dialogs
 * send batches and blocks through here, where empty ones are filtered out, and show conversion
 * errors under the captions they registered.
 */
#include "gui/dialogs/dialog_support.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "gui/common/error_box.h"

namespace mvr::gui {

SettingsDialog::SettingsDialog(DialogHost& host, DialogId id, QWidget* parent)
    : QDialog(parent), host_(host), id_(id) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    host_.setListener(this);
}

// Covers a dialog destroyed without passing through done(). The host is still usable here even
// when owned, because the member ownedHost_ is destroyed after this body.
SettingsDialog::~SettingsDialog() {
    if (!closed_) {
        closed_ = true;
        host_.setListener(nullptr);
        host_.dialogClosed(id_, CloseWay::Other);
    }
}

void SettingsDialog::done(int result) {
    if (!closed_) {
        closed_ = true;
        host_.setListener(nullptr);
        host_.dialogClosed(id_, exitPressed_ ? CloseWay::ExitButton : CloseWay::Other);
    }
    QDialog::done(result);
}

void SettingsDialog::exitClicked() {
    // Must be set before reject(), which leads to done(), where the flag decides the way of
    // closing.
    exitPressed_ = true;
    reject();
}

void SettingsDialog::captionField(const QString& field, const QString& caption) {
    if (!caption.trimmed().isEmpty()) captions_.insert(field, caption.trimmed());
}

QString SettingsDialog::errorText(const forms::ConversionError& error) const {
    const QString field = QString::fromStdString(error.field);
    const auto it = captions_.constFind(field);
    // A field without a registered caption falls back to the error's own message.
    if (it == captions_.constEnd()) return QString::fromStdString(error.message());
    const QString reason = QString::fromStdString(error.reason);
    if (error.text.empty()) return QString("%1 (%2): %3").arg(*it, field, reason);
    // All values are filled in by one arg() call, so a percent sign typed by the user is not taken
    // for a placeholder.
    return QString("%1 (%2): '%3' %4").arg(*it, field, QString::fromStdString(error.text), reason);
}

void SettingsDialog::showConversionError(const forms::ConversionError& error) {
    showApplicationError(errorText(error), this);
}

bool SettingsDialog::sendBatch(const forms::Batch& batch, bool capacityChanged) {
    if (batch.empty()) return false;
    return host_.startBatch(batch, capacityChanged);
}

void SettingsDialog::sendBlock(const forms::Frame& frame) {
    if (!frame.empty()) host_.sendBlock(frame);
}

QCheckBox* makeCheck(const QString& name, const QString& caption, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

QComboBox* makeList(const QString& name, const QStringList& items, const QVariantList& values,
                    QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (int i = 0; i < items.size(); ++i) {
        // An item without a given value gets its index.
        c->addItem(items[i], i < values.size() ? values[i] : QVariant(i));
    }
    // Adding the first item selects it, so the list is reset to show no choice until the caller
    // sets one.
    c->setCurrentIndex(-1);
    return c;
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Keeps Enter in a field from pressing a button of the dialog.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* makeEdit(const QString& name, int maxLength, QWidget* parent, int width) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (width > 0) e->setFixedWidth(width);
    return e;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons, int minimumWidth) {
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setMinimumWidth(minimumWidth);
        h->addWidget(b);
    }
    return h;
}

}  // namespace mvr::gui
