#include "gui/dialogs/settings_dialogs.h"

#include <QDialog>

// Stubs until the windows land behind them.
namespace mvr::gui {

QDialog* showAlarmSettingsDialog(const DialogContext&) { return nullptr; }
QDialog* showSystemOperationDialog(const DialogContext&) { return nullptr; }
QDialog* showSiteManagerDialog(const DialogContext&) { return nullptr; }
QDialog* showMeasurementSetDialog(const DialogContext&) { return nullptr; }
QDialog* showDateTimeSetDialog(const DialogContext&) { return nullptr; }
QDialog* showIpSettingDialog(const DialogContext&) { return nullptr; }
QDialog* showAclSettingDialog(const DialogContext&) { return nullptr; }
QDialog* showControllerResetDialog(const DialogContext&) { return nullptr; }
QDialog* showFactoryInitialDialog(const DialogContext&) { return nullptr; }
QDialog* showAlarmTestDialog(const DialogContext&) { return nullptr; }
QDialog* showInitialLogDialog(const DialogContext&) { return nullptr; }

}  // namespace mvr::gui
