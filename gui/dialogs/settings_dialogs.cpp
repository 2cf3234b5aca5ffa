/*
 * Opens one settings dialog for each menu command. The show functions differ in dialog class, id
 * and extra constructor arguments, and all go through one template that picks the host, announces
 * the dialog, builds it and opens it. Two of them first put the link type to the menu rules: one
 * then chooses between two dialogs, the other may open nothing. The caller gets the pointer while
 * the dialog is still on screen, or null when the context has neither host nor engine.
 */
#include "gui/dialogs/settings_dialogs.h"

#include <memory>

#include "core/app/dialog_rules.h"
#include "gui/dialogs/alarm_define_dialog.h"
#include "gui/dialogs/command_dialogs.h"
#include "gui/dialogs/engine_dialog_host.h"
#include "gui/dialogs/network_dialogs.h"
#include "gui/dialogs/operation_dialogs.h"
#include "gui/dialogs/site_time_dialogs.h"

namespace mvr::gui {
namespace {

// The menu command's effect on polling first, then a fresh dialog shown
// window-modal without a nested event loop.
template <class D, class... Args>
QDialog* openSettingsDialog(const DialogContext& ctx, DialogId id, Args&&... args) {
    // Holds a host made here until the dialog takes it over, so it is still freed if the dialog's
    // constructor throws.
    std::unique_ptr<DialogHost> owned;
    DialogHost* host = ctx.host;
    if (!host) {
        if (!ctx.engine) return nullptr;
        owned = std::make_unique<EngineDialogHost>(*ctx.engine);
        host = owned.get();
    }
    host->dialogOpened(id);
    auto* dialog = new D(*host, std::forward<Args>(args)..., ctx.parent);
    // The dialog was built on a reference to this host, so ownership moves to it instead of ending
    // with this function. A host from the context stays with the caller.
    if (owned) dialog->adoptHost(std::move(owned));
    dialog->open();
    return dialog;
}

// A given host answers before the engine does, the same precedence as in openSettingsDialog.
bool overTcp(const DialogContext& ctx) {
    if (ctx.host) return ctx.host->tcpLink();
    return ctx.engine && ctx.engine->linkMode() == link::LinkMode::Tcp;
}

}  // namespace

QDialog* showAlarmSettingsDialog(const DialogContext& ctx) {
    return openSettingsDialog<TfrmAlarmDefine>(ctx, DialogId::AlarmDefine);
}

QDialog* showSystemOperationDialog(const DialogContext& ctx) {
    if (app::dialogFor(app::MenuItem::mSystemOperation, overTcp(ctx)) == DialogId::TcpAlarmPoint) {
        return openSettingsDialog<TfrmTCP_Alarm_Point>(ctx, DialogId::TcpAlarmPoint,
                                                       ctx.testStartCode);
    }
    return openSettingsDialog<TfrmPoint_Setting>(ctx, DialogId::PointSetting, ctx.testStartCode);
}

QDialog* showSiteManagerDialog(const DialogContext& ctx) {
    return openSettingsDialog<TfrmSiteSet>(ctx, DialogId::SiteSet);
}

QDialog* showMeasurementSetDialog(const DialogContext& ctx) {
    return openSettingsDialog<TfrmSetting>(ctx, DialogId::Setting);
}

QDialog* showDateTimeSetDialog(const DialogContext& ctx) {
    return openSettingsDialog<TfrmSetTime>(ctx, DialogId::SetTime);
}

QDialog* showIpSettingDialog(const DialogContext& ctx) {
    return openSettingsDialog<TfrmIPSetting>(ctx, DialogId::IpSetting, ctx.defaultMacAddress);
}

QDialog* showAclSettingDialog(const DialogContext& ctx) {
    // An empty result means the command has no dialog on this link; leaving here keeps the host
    // from being told of an opening.
    if (!app::dialogFor(app::MenuItem::mACLSet, overTcp(ctx))) return nullptr;
    return openSettingsDialog<TfrmACLSetting>(ctx, DialogId::AclSetting);
}

QDialog* showControllerResetDialog(const DialogContext& ctx) {
    return openSettingsDialog<TfrmControl>(ctx, DialogId::Control);
}

QDialog* showFactoryInitialDialog(const DialogContext& ctx) {
    return openSettingsDialog<TFactory_Initial>(ctx, DialogId::FactoryInitial);
}

QDialog* showAlarmTestDialog(const DialogContext& ctx) {
    return openSettingsDialog<TfrmAlarmTest>(ctx, DialogId::AlarmTest);
}

QDialog* showInitialLogDialog(const DialogContext& ctx) {
    return openSettingsDialog<TfrmInitial>(ctx, DialogId::Initial);
}

}  // namespace mvr::gui
