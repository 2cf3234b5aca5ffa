#include "gui/common/spin_field.h"

#include <QLineEdit>
#include <QLocale>

#include "gui/common/text.h"

namespace mvr::gui {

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
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        loaded_.clear();
        emptied_ = !minimumWhenEmpty_ && text.trimmed().isEmpty();
    });
    // A value set from outside replaces the loaded text.
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
        if (lineEdit()->text() != loaded_) loaded_.clear();
    });
}

void SpinField::loadText(const QString& text) {
    emptied_ = false;
    // Sets the value where it fits so stepping starts from it; the text stays as loaded.
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok) setValue(v);
    loaded_ = text;
    lineEdit()->setText(text);
}

void SpinField::loadWhole(long long value) {
    emptied_ = false;
    loaded_.clear();
    setValue(static_cast<double>(value));
}

void SpinField::stepBy(int steps) {
    emptied_ = false;
    loaded_.clear();
    QDoubleSpinBox::stepBy(steps);
}

QString SpinField::textFromValue(double value) const {
    // The spin box corrects an empty text to its minimum when editing ends; the
    // field keeps showing what the engineer left in it.
    if (emptied_) return {};
    return QDoubleSpinBox::textFromValue(value);
}

void SpinField::showEvent(QShowEvent* event) {
    QDoubleSpinBox::showEvent(event);
    // Showing reformats the text from the clamped value; a loaded text stays as read.
    if (!loaded_.isNull()) lineEdit()->setText(loaded_);
}

std::string SpinField::fieldText() const { return toStd(lineEdit()->text()); }

void SpinField::fixup(QString& input) const {
    if (input.trimmed().isEmpty()) {
        if (minimumWhenEmpty_) input = QDoubleSpinBox::textFromValue(minimum());
        // Otherwise nothing to put in: the dialog reports it when it converts.
        return;
    }
    QDoubleSpinBox::fixup(input);
}

}  // namespace mvr::gui
