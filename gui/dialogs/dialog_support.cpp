#include "gui/dialogs/dialog_support.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cmath>

#include "gui/common/error_box.h"

namespace mvr::gui {

SettingsDialog::SettingsDialog(DialogHost& host, DialogId id, QWidget* parent)
    : QDialog(parent), host_(host), id_(id) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    host_.setListener(this);
}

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
    exitPressed_ = true;
    reject();
}

void SettingsDialog::captionField(const QString& field, const QString& caption) {
    if (!caption.trimmed().isEmpty()) captions_.insert(field, caption.trimmed());
}

QString SettingsDialog::errorText(const forms::ConversionError& error) const {
    const QString field = QString::fromStdString(error.field);
    const auto it = captions_.constFind(field);
    if (it == captions_.constEnd()) return QString::fromStdString(error.message());
    const QString reason = QString::fromStdString(error.reason);
    if (error.text.empty()) return QString("%1 (%2): %3").arg(*it, field, reason);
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

SpinField::SpinField(const QString& name, double min, double max, double step, int decimals,
                     QWidget* parent)
    : QDoubleSpinBox(parent) {
    setObjectName(name);
    setLocale(QLocale::c());
    setDecimals(decimals);
    setRange(min, max);
    setSingleStep(step);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setKeyboardTracking(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { loaded_.clear(); });
}

void SpinField::loadText(const QString& text) {
    // Sets the value where it fits so stepping starts from it; the text stays as loaded.
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok) setValue(v);
    loaded_ = text;
    lineEdit()->setText(text);
}

void SpinField::loadWhole(long long value) {
    loaded_.clear();
    setValue(static_cast<double>(value));
}

void SpinField::stepBy(int steps) {
    loaded_.clear();
    QDoubleSpinBox::stepBy(steps);
}

void SpinField::showEvent(QShowEvent* event) {
    QDoubleSpinBox::showEvent(event);
    // Showing reformats the text from the clamped value; a loaded text stays as read.
    if (!loaded_.isNull()) lineEdit()->setText(loaded_);
}

std::string SpinField::fieldText() const { return toStd(lineEdit()->text()); }

void SpinField::fixup(QString& input) const {
    // An emptied field gets its minimum back.
    if (input.trimmed().isEmpty()) {
        input = textFromValue(minimum());
        return;
    }
    QDoubleSpinBox::fixup(input);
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
        c->addItem(items[i], i < values.size() ? values[i] : QVariant(i));
    }
    c->setCurrentIndex(-1);
    return c;
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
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

std::string toStd(const QString& s) { return s.toStdString(); }

QString u(const char* s) { return QString::fromUtf8(s); }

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
