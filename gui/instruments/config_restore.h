#pragma once
// Runs a restore plan through the engine's write path, one step at a time as
// the settings dialogs would (a register batch or a block frame), without a
// result box per step, re-reads the dry contacts when one was written, resumes
// polling, checks each item against what the controller reports and ends with
// one summary: confirmed, not confirmed, not written.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "core/instruments/config_backup.h"
#include "core/session/listeners.h"

class QTimer;

namespace mvr::session {
class Engine;
}

namespace mvr::gui {

class ConfigRestore final : public QObject, public session::DialogListener {
public:
    enum class ItemResult { Pending, Confirmed, NotConfirmed, WriteFailed };
    // How long the check waits for a fresh poll to show the restored values.
    static constexpr int kConfirmTimeoutMs = 10000;
    static constexpr int kCheckIntervalMs = 250;

    ConfigRestore(session::Engine& engine, QObject* parent = nullptr);
    ~ConfigRestore() override;
    ConfigRestore(const ConfigRestore&) = delete;
    ConfigRestore& operator=(const ConfigRestore&) = delete;

    // Starts the plan; false when one is running or the plan is empty.
    bool start(const instruments::ConfigBackup& file, std::vector<instruments::RestoreStep> steps);
    bool running() const { return phase_ != Phase::Idle; }

    const std::map<std::string, ItemResult>& results() const { return results_; }
    // Called with a line for the engineer at each step and at the end.
    std::function<void(const QString&)> onProgress;
    // With the summary line, once everything is checked.
    std::function<void(const QString&)> onFinished;

    // session::DialogListener
    void onWriteResult(bool ok) override;
    void onRereadDone() override;
    bool showsResultBoxes() const override { return false; }

private:
    enum class Phase { Idle, Writing, Rereading, Confirming };
    void next();
    void beginConfirm();
    void check();
    void finish();

    session::Engine& engine_;
    instruments::ConfigBackup file_;
    std::vector<instruments::RestoreStep> steps_;
    std::size_t current_ = 0;
    bool anyDryContact_ = false;
    Phase phase_ = Phase::Idle;
    std::map<std::string, ItemResult> results_;
    std::size_t acceptedAtConfirm_ = 0;
    QElapsedTimer confirmClock_;
    QTimer* checkTimer_;
};

}  // namespace mvr::gui
