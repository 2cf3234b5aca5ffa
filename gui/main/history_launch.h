#pragma once
// How the main tool's "이력 " menu opens a history viewer bound to the engine.
#include <QString>

#include "core/device/log_kind.h"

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

// mAlarmLog, mDataLog, mEventLog: creates a fresh viewer
// (TfrmHistory or TfrmEventHistory), shows it window-modal over `parent` without
// blocking, starts the transfer and feeds it the engine's records while it is
// open.  Closing the viewer leaves the transfer and returns the engine to status
// polling; the viewer deletes itself then.  Returns nullptr for a kind that names no log.
HistoryViewer* OpenHistoryViewer(QWidget* parent, mvr::session::Engine& engine,
                                 mvr::device::LogKind logType, const HistoryLaunchOptions& options);

}  // namespace mvr::gui
