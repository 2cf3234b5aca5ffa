/*
 * Adds the instrument entries to a menu and opens their windows. install() brings the traffic
 * monitor entry; the configuration entry comes only with addConfigBackup(), which supplies the
 * engine. Each window is built on first use and then reused.
 */
#include "gui/instruments/instruments_menu.h"

#include <QAction>
#include <QMenu>

#include "gui/instruments/config_window.h"
#include "gui/instruments/traffic_monitor.h"

namespace mvr::gui {
namespace {
constexpr const char* kMonitorItem = "Traffic monitor...";
constexpr const char* kConfigItem = "Configuration backup...";
}  // namespace

InstrumentsMenu* InstrumentsMenu::install(QMenu* menu, TrafficTap& tap, QString folder,
                                          QWidget* windowParent) {
    return new InstrumentsMenu(menu, tap, std::move(folder), windowParent);
}

// Parented to the menu, or to the window when there is no menu, and deleted with that parent. A
// null menu gets no entries, but the show methods can still be called directly.
InstrumentsMenu::InstrumentsMenu(QMenu* menu, TrafficTap& tap, QString folder,
                                 QWidget* windowParent)
    : QObject(menu ? static_cast<QObject*>(menu) : windowParent),
      menu_(menu),
      tap_(tap),
      folder_(std::move(folder)),
      windowParent_(windowParent) {
    setObjectName("InstrumentsMenu");
    if (!menu_) return;
    mTrafficMonitor_ = menu_->addAction(kMonitorItem);
    mTrafficMonitor_->setObjectName("mTrafficMonitor");
    connect(mTrafficMonitor_, &QAction::triggered, this, [this] { showMonitor(); });
}

// A repeated call replaces the engine and the code but adds no second entry; a window already
// built keeps the engine it was given.
void InstrumentsMenu::addConfigBackup(session::Engine& engine, std::uint16_t testStartCode) {
    engine_ = &engine;
    testStartCode_ = testStartCode;
    if (mConfigBackup_ || !menu_) return;
    mConfigBackup_ = menu_->addAction(kConfigItem);
    mConfigBackup_->setObjectName("mConfigBackup");
    connect(mConfigBackup_, &QAction::triggered, this, [this] { showConfigBackup(); });
}

TfrmTrafficMonitor* InstrumentsMenu::showMonitor() {
    if (!monitor_) monitor_ = new TfrmTrafficMonitor(tap_, folder_, windowParent_);
    monitor_->show();
    monitor_->raise();
    monitor_->activateWindow();
    return monitor_;
}

// Returns null until addConfigBackup() has supplied an engine.
TfrmConfigBackup* InstrumentsMenu::showConfigBackup() {
    if (!engine_) return nullptr;
    if (!config_) config_ = new TfrmConfigBackup(*engine_, folder_, testStartCode_, windowParent_);
    config_->show();
    config_->raise();
    config_->activateWindow();
    return config_;
}

}  // namespace mvr::gui
