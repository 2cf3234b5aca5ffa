#pragma once
// How the main tool's "이력 " menu opens a history viewer bound to the engine.
#include <QString>

class QWidget;

namespace mvr::session {
class Engine;
}

namespace mvr::gui {

class HistoryViewer;
class TfrmHistList;

struct HistoryLaunchOptions {
    QString exportFolder;            // the settings' export folder
    TfrmHistList* legend = nullptr;  // the run's one legend window (optional)
};

// mAlarmLog (logType 1), mDataLog (2), mEventLog (3): creates a fresh viewer
// (TfrmHistory or TfrmEventHistory), shows it window-modal over `parent` without
// blocking, starts the transfer and feeds it the engine's records while it is
// open.  Closing the viewer leaves the transfer and returns the engine to status
// polling; the viewer deletes itself then.  Returns nullptr for another logType.
HistoryViewer* OpenHistoryViewer(QWidget* parent, mvr::session::Engine& engine, int logType,
                                 const HistoryLaunchOptions& options);

}  // namespace mvr::gui
