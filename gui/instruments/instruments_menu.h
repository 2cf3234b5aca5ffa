#pragma once
// Puts the instruments into a tool's menu: "Traffic monitor..." in both tools,
// "Configuration backup..." in MVR-2700.  The windows are non-modal, created
// on first use and kept, so a second click raises the same window.
//
//   auto* instruments = InstrumentsMenu::install(toolsMenu, tap, exportFolder, this);
//   instruments->addConfigBackup(*engine_, testStartCode);   // MVR-2700 only
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

class QAction;
class QMenu;
class QWidget;

namespace mvr::session {
class Engine;
}

namespace mvr::gui {

class TrafficTap;
class TfrmTrafficMonitor;
class TfrmConfigBackup;

class InstrumentsMenu final : public QObject {
public:
    // Owned by `menu` (or by `windowParent` when `menu` is null: no menu item, the
    // tool calls showMonitor() from a button).  The tap must outlive it; the
    // windows are children of `windowParent`.
    static InstrumentsMenu* install(QMenu* menu, TrafficTap& tap, QString folder,
                                    QWidget* windowParent);
    InstrumentsMenu(const InstrumentsMenu&) = delete;
    InstrumentsMenu& operator=(const InstrumentsMenu&) = delete;

    void addConfigBackup(session::Engine& engine, std::uint16_t testStartCode);

    QAction* monitorAction() const { return mTrafficMonitor_; }
    QAction* configAction() const { return mConfigBackup_; }
    TfrmTrafficMonitor* showMonitor();
    TfrmConfigBackup* showConfigBackup();

private:
    InstrumentsMenu(QMenu* menu, TrafficTap& tap, QString folder, QWidget* windowParent);

    QMenu* menu_;
    TrafficTap& tap_;
    QString folder_;
    QWidget* windowParent_;
    session::Engine* engine_ = nullptr;
    std::uint16_t testStartCode_ = 0;
    QAction* mTrafficMonitor_ = nullptr;
    QAction* mConfigBackup_ = nullptr;
    QPointer<TfrmTrafficMonitor> monitor_;
    QPointer<TfrmConfigBackup> config_;
};

}  // namespace mvr::gui
