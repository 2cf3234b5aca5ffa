/*
 * Declares two dialogs of the same pattern: the constructor fills widgets kept as members, a
 * private handler keeps the calendar in step, and okClicked reads the widgets back and sends the
 * result. The widget pointers are freed through Qt's parent ownership, not by these classes.
 */
#pragma once
// TfrmSiteSet ("제어유니트 관리 ", the control-unit record) and TfrmSetTime
// ("날짜/시간 설정 ", the controller's clock).
#include <QDateTime>
#include <functional>

#include "gui/dialogs/dialog_support.h"

class QCalendarWidget;
class QLabel;

namespace mvr::gui {

class TfrmSiteSet final : public SettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSiteSet(DialogHost& host, QWidget* parent = nullptr);

private:
    void monthChanged();
    void okClicked();

    QLineEdit* firmware_ = nullptr;
    QLineEdit* hardware_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QLineEdit* password_ = nullptr;
    QComboBox* month_ = nullptr;
    SpinField* year_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};

class TfrmSetTime final : public SettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetTime(DialogHost& host, QWidget* parent = nullptr);
    // The PC clock; tests give a fixed one.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // Overwrites all date and time fields; it runs at construction, from the button for the
    // current time and on window activation.
    void fillFromClock();

protected:
    bool event(QEvent* e) override;

private:
    void dateChanged();
    void okClicked();

    // Must hold a callable, because fillFromClock calls it without a check and an empty
    // std::function throws.
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
    QComboBox* month_ = nullptr;
    SpinField* year_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    SpinField* hour_ = nullptr;
    SpinField* minute_ = nullptr;
    SpinField* second_ = nullptr;
};

}  // namespace mvr::gui
