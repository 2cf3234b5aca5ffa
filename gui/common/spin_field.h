#pragma once
// A numeric field with a range and a step whose text is what the engineer
// typed.  Values loaded as text are shown as they are (unclamped); stepping
// and editing keep the value within the range.  An emptied field stays empty:
// its text is what the dialog converts, and an empty text is a conversion
// error, never the field's minimum or its previous value (unless the dialog
// asks for its minimum back, as the clock dialog's time fields do).
#include <QDoubleSpinBox>
#include <string>

class QLineEdit;

namespace mvr::gui {

class SpinField final : public QDoubleSpinBox {
    Q_OBJECT
public:
    SpinField(const QString& name, double min, double max, double step, int decimals,
              QWidget* parent = nullptr);
    SpinField(const SpinField&) = delete;
    SpinField& operator=(const SpinField&) = delete;

    // Leaving the field empty puts its minimum back.
    void setMinimumWhenLeftEmpty(bool on) { minimumWhenEmpty_ = on; }

    void loadText(const QString& text);
    void loadWhole(long long value);  // clamped into the range
    std::string fieldText() const;
    QLineEdit* editor() const { return lineEdit(); }
    void fixup(QString& input) const override;
    void stepBy(int steps) override;
    QString textFromValue(double value) const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The loaded text until the engineer edits or steps the field.
    QString loaded_;
    // The engineer emptied the field; it shows no number until one is typed or stepped.
    bool emptied_ = false;
    bool minimumWhenEmpty_ = false;
};

}  // namespace mvr::gui
