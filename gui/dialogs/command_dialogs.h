#pragma once
// The small writing dialogs: TfrmSetting (measurement calibration),
// TfrmInitial (log erasure), TfrmControl (board reset), TFactory_Initial
// (factory initialisation) and TfrmAlarmTest (alarm test).
#include <QButtonGroup>
#include <QRadioButton>
#include <array>

#include "core/forms/alarm_test.h"
#include "core/forms/calibration.h"
#include "gui/dialogs/dialog_support.h"

class QTimer;

namespace mvr::gui {

class TfrmSetting final : public SettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetting(DialogHost& host, QWidget* parent = nullptr);

private:
    void okClicked();

    std::array<QCheckBox*, forms::kCalibrationCount> ticks_{};
    std::array<QLineEdit*, forms::kCalibrationCount> fields_{};
};

// A captioned group of radio items; index -1 while none is selected.
class RadioGroup final : public QWidget {
    Q_OBJECT
public:
    RadioGroup(const QString& name, const QString& caption, const QStringList& items,
               QWidget* parent);
    int selected() const;
    void clearSelection();
    QRadioButton* item(int i) const { return buttons_[i]; }

signals:
    void selectionChanged(int index);

private:
    QButtonGroup group_;
    std::vector<QRadioButton*> buttons_;
};

class TfrmInitial final : public SettingsDialog {
    Q_OBJECT
public:
    explicit TfrmInitial(DialogHost& host, QWidget* parent = nullptr);

private:
    void okClicked();
    RadioGroup* logs_ = nullptr;
};

class TfrmControl final : public SettingsDialog {
    Q_OBJECT
public:
    explicit TfrmControl(DialogHost& host, QWidget* parent = nullptr);

private:
    void okClicked();
    RadioGroup* confirm_ = nullptr;
    QPushButton* ok_ = nullptr;
};

class TFactory_Initial final : public SettingsDialog {
    Q_OBJECT
public:
    explicit TFactory_Initial(DialogHost& host, QWidget* parent = nullptr);

private:
    void okClicked();
    RadioGroup* items_ = nullptr;
    QTimer* heightTimer_ = nullptr;
};

class TfrmAlarmTest final : public SettingsDialog {
    Q_OBJECT
public:
    explicit TfrmAlarmTest(DialogHost& host, QWidget* parent = nullptr);

private:
    void okClicked();

    QCheckBox* tickTest_ = nullptr;
    QComboBox* test_ = nullptr;
    // Per group (AC, DC, battery, environment, rectifier), bit n = box n.
    std::array<std::vector<QCheckBox*>, 5> alarms_{};
};

}  // namespace mvr::gui
