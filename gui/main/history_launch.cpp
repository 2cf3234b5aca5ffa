/*
 * Opens a history viewer for one log type and connects it to the engine through a binding object.
 * Transfer requests go from the viewer through the binding to the engine, and the engine's log
 * events come back the same way as counts, rows and progress. The binding is a child of the viewer
 * and is deleted with it.
 */
#include "gui/main/history_launch.h"

#include <QPointer>

#include "core/history/history_table.h"
#include "core/session/engine.h"
#include "core/session/listeners.h"
#include "gui/history/history_source.h"
#include "gui/history/history_viewer.h"

namespace mvr::gui {

namespace {

// Ties one open viewer to the engine: the engine's log events go to the
// viewer, the viewer's buttons go to the engine.  Lives as long as the viewer.
class EngineHistoryBinding final : public QObject,
                                   public session::LogListener,
                                   public HistorySource {
public:
    EngineHistoryBinding(session::Engine& engine, HistoryViewer* viewer, device::LogKind logType)
        : QObject(viewer), engine_(engine), viewer_(viewer), logType_(logType) {}
    // Takes the listener off the engine, which would otherwise keep a pointer to a deleted object.
    ~EngineHistoryBinding() override { detach(); }

    void startTransfer() override {
        // Registered before the transfer starts, so that its first events already reach the
        // viewer.
        engine_.setLogListener(this);
        engine_.startLogTransfer(logType_);
    }
    void stopTransfer() override { engine_.stopLogTransfer(); }
    bool offersFastTransfer() const override { return true; }
    bool fastTransfer() const override { return engine_.settings().fastLogTransfer; }
    void setFastTransfer(bool on) override { engine_.setFastLogTransfer(on); }
    void viewerClosed(bool closeButton) override {
        // detach() is true once, so a repeated call does not close the log in the engine again,
        // and the destructor then has nothing left to do.
        if (detach()) engine_.closeLogViewer(closeButton);
    }

    void onLogCount(int total) override {
        // viewer_ turns null when the viewer is destroyed, so a late event is dropped.
        if (viewer_) viewer_->setRecordCount(total);
    }
    void onLogProgress(int percent, int total) override {
        if (viewer_) viewer_->setProgress(percent, total);
    }
    void onLogRow(int row, const std::vector<std::string>& cells) override {
        if (viewer_) viewer_->setRecord(row, cells);
    }
    void onLogRunning() override {
        if (viewer_) viewer_->recordsArriving();
    }
    void onLogComplete(int) override {
        if (viewer_) viewer_->transferComplete();
    }
    void onLogEmpty() override {
        if (viewer_) viewer_->transferEmpty();
    }
    void onLogStopped(int) override {
        if (viewer_) viewer_->transferStopped();
    }

private:
    // True the first time: the engine hears of the viewer's end once.
    bool detach() {
        if (!attached_) return false;
        attached_ = false;
        engine_.setLogListener(nullptr);
        return true;
    }

    session::Engine& engine_;
    QPointer<HistoryViewer> viewer_;
    device::LogKind logType_;
    bool attached_ = true;
};

}  // namespace

HistoryViewer* OpenHistoryViewer(QWidget* parent, session::Engine& engine, device::LogKind logType,
                                 const HistoryLaunchOptions& options) {
    const auto kind = mvr::history::KindForLogType(logType);
    // A log type without a viewer kind gives null, so callers must check the result. A returned
    // viewer deletes itself on close and must not be deleted or kept beyond that.
    if (!kind) return nullptr;
    HistoryViewer* viewer = CreateHistoryViewer(*kind, parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowModality(Qt::WindowModal);
    viewer->setExportFolder(options.exportFolder);
    if (options.legend) viewer->setLegend(options.legend);
    // Owned by the viewer through the QObject parent, so there is no delete here.
    auto* binding = new EngineHistoryBinding(engine, viewer, logType);
    viewer->setSource(binding);
    viewer->open();
    viewer->requestNew();
    return viewer;
}

}  // namespace mvr::gui
