/*
 * Declares the dialog that okClicked and the listener overrides drive between them: the first
 * starts writes, the others react to their results and to reread progress.
 */
#pragma once
// TfrmAlarmDefine ("알람 설정 "): dry-contact relays (one record per "설정 ") and
// the alarms in use (five mask registers).
#include <QDialog>
#include <array>

#include "gui/dialogs/dialog_support.h"

class QListWidget;
class QProgressBar;
class QTabWidget;

namespace mvr::gui {

class TfrmAlarmDefine final : public SettingsDialog {
    Q_OBJECT
public:
    explicit TfrmAlarmDefine(DialogHost& host, QWidget* parent = nullptr);

    void onWriteResult(bool ok) override;
    void onRereadProgress(int percent) override;
    void onRereadDone() override;

private:
    void fillDryContactPage();
    void tabChanged(int index);
    void contactTicked(int index, bool checked);
    void okClicked();
    void rereadClicked();
    void mappingClicked(int index);

    QTabWidget* pages_ = nullptr;
    // Index i is contact i + 1 in ticks_, names_ and states_, whereas lists_ is indexed by alarm
    // group.
    std::array<QCheckBox*, 5> ticks_{};
    std::array<QLineEdit*, 5> names_{};
    std::array<QComboBox*, 5> states_{};
    std::array<QListWidget*, 5> lists_{};
    QPushButton* ok_ = nullptr;
    QPushButton* reread_ = nullptr;
    QPushButton* exit_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    // True only between a TCP block write and its result.
    bool tcpBlockPending_ = false;
};

}  // namespace mvr::gui
