#pragma once
// Entry points of the settings dialogs, one per menu command of "조회/설정 " and
// "이력 초기화 ".  Each creates a fresh window modal dialog on the parent, applies
// the command's effect on polling and returns at once (no nested event loop);
// the dialog deletes itself when closed.  The returned pointer is for tests and
// may be ignored.
#include <QString>
#include <cstdint>

class QDialog;
class QWidget;

namespace mvr::session {
class Engine;
}

namespace mvr::gui {

class DialogHost;

// Defaults of the two settings the dialogs use; the settings file holds the
// values actually in force.
inline constexpr std::uint16_t kDefaultTestStartCode = 0x0001;
inline constexpr const char* kDefaultMacAddress = "00:1A:2B:00:00:01";

struct DialogContext {
    session::Engine* engine = nullptr;
    // When set, used instead of the engine (tests, other front ends).
    DialogHost* host = nullptr;
    QWidget* parent = nullptr;
    std::uint16_t testStartCode = kDefaultTestStartCode;  // "시험 시작"
    QString defaultMacAddress = kDefaultMacAddress;       // "기본값 " of the IP dialog
};

QDialog* showAlarmSettingsDialog(const DialogContext& ctx);    // mAlarmManager
QDialog* showSystemOperationDialog(const DialogContext& ctx);  // mSystemOperation
QDialog* showSiteManagerDialog(const DialogContext& ctx);      // mSiteManager
QDialog* showMeasurementSetDialog(const DialogContext& ctx);   // mMeasurementSet
QDialog* showDateTimeSetDialog(const DialogContext& ctx);      // mDataTimeSet
QDialog* showIpSettingDialog(const DialogContext& ctx);        // mIPSet
QDialog* showAclSettingDialog(const DialogContext& ctx);       // mACLSet (nothing over TCP)
QDialog* showControllerResetDialog(const DialogContext& ctx);  // mControllerReset
QDialog* showFactoryInitialDialog(const DialogContext& ctx);   // mFactoryInitial
QDialog* showAlarmTestDialog(const DialogContext& ctx);        // mAlarmTest
QDialog* showInitialLogDialog(const DialogContext& ctx);       // mInitialLog

}  // namespace mvr::gui
