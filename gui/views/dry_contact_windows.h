#pragma once
// The two dry-contact windows: TForm1 shows which alarms drive a contact,
// TfrmDefine edits that map into DryContactMapEdit for the alarm settings dialog
// to send.  Both are opened modally without blocking: `open()`.
#include <QDialog>
#include <array>
#include <functional>

#include "core/device/device_snapshot.h"
#include "core/device/display/dry_contact_ticks.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace mvr::gui {

class DialogHost;

// The title label and the five check lists both windows share.
class DryContactListsWidget final : public QWidget {
    Q_OBJECT
public:
    explicit DryContactListsWidget(int listWidth, QWidget* parent = nullptr);
    DryContactListsWidget(const DryContactListsWidget&) = delete;
    DryContactListsWidget& operator=(const DryContactListsWidget&) = delete;

    void setTicks(const device::AlarmTicks& ticks);
    device::AlarmTicks ticks() const;
    // CkListBox_AC .. CkListBox_Rect
    QListWidget* list(int groupIndex) const { return lists_[groupIndex]; }

private:
    std::array<QListWidget*, 5> lists_{};
};

// "경보접점 알람상태 ": read-only view of a contact's map.
class TForm1 final : public QDialog {
    Q_OBJECT
public:
    // contact 0-4 (SelectedContact).  onExit runs when "나가기 " closes it.
    TForm1(int contact, const device::DryContactMap& map, std::function<void()> onExit,
           QWidget* parent = nullptr);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    DryContactListsWidget* lists() const { return lists_; }

private:
    void exitClicked();

    DryContactListsWidget* lists_ = nullptr;
    std::function<void()> onExit_;
};

// "경보접점 알람설정 ": edits DryContactMapEdit of one contact.
class TfrmDefine final : public QDialog {
    Q_OBJECT
public:
    // Copies the contact's DryContactMap into its DryContactMapEdit and shows it.
    TfrmDefine(DialogHost& host, int contact, QWidget* parent = nullptr);
    TfrmDefine(const TfrmDefine&) = delete;
    TfrmDefine& operator=(const TfrmDefine&) = delete;

    DryContactListsWidget* lists() const { return lists_; }
    QPushButton* saveButton() const { return save_; }

private:
    void saveClicked();

    DialogHost& host_;
    int contact_;
    DryContactListsWidget* lists_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace mvr::gui
