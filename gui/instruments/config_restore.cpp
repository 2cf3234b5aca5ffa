/*
 * Runs a restore as a state machine. start() enters Writing and next() sends one step;
 * onWriteResult() records the outcome and queues next() again. After the last step comes Rereading
 * if the plan holds a dry contact key, otherwise Confirming at once. The engine's dialog stays
 * open, with this object as its listener, until beginConfirm() closes it and polling resumes. A
 * timer then runs check() until the values match or time runs out, and finish() returns to Idle.
 */
#include "gui/instruments/config_restore.h"

#include <QTimer>

#include "core/link/rx_assembler.h"
#include "core/session/engine.h"

namespace mvr::gui {
namespace {

constexpr const char* kWriting = "Writing %1 ...";
constexpr const char* kWriteFailed = "%1: the controller did not accept it";
constexpr const char* kRereading = "Reading the dry contacts back ...";
constexpr const char* kConfirming = "Waiting for the controller to report the restored values ...";
constexpr const char* kDone = "Restore finished: %1 confirmed, %2 not confirmed, %3 not written";
// A status and a network block after polling resumed: the values are fresh.
constexpr std::size_t kFreshReplies = 2;

}  // namespace

ConfigRestore::ConfigRestore(session::Engine& engine, QObject* parent)
    : QObject(parent), engine_(engine), checkTimer_(new QTimer(this)) {
    checkTimer_->setObjectName("tmrRestoreCheck");
    checkTimer_->setInterval(kCheckIntervalMs);
    connect(checkTimer_, &QTimer::timeout, this, &ConfigRestore::check);
}

// By Confirming the dialog is closed and the listener cleared, so only the two earlier phases have
// something to undo; without this the engine would keep a pointer to a destroyed listener.
ConfigRestore::~ConfigRestore() {
    if (phase_ == Phase::Writing || phase_ == Phase::Rereading) {
        engine_.setDialogListener(nullptr);
        engine_.closeDialog();
    }
}

bool ConfigRestore::start(const instruments::ConfigBackup& file,
                          std::vector<instruments::RestoreStep> steps) {
    if (running() || steps.empty()) return false;
    file_ = file;
    steps_ = std::move(steps);
    current_ = 0;
    results_.clear();
    anyDryContact_ = false;
    for (const auto& s : steps_)
        for (const auto& k : s.keys) {
            results_[k] = ItemResult::Pending;
            if (k.rfind("dry.", 0) == 0) anyDryContact_ = true;
        }
    // Polling pauses as it does while a settings dialog is open.
    engine_.openDialog();
    engine_.setDialogListener(this);
    phase_ = Phase::Writing;
    next();
    return true;
}

void ConfigRestore::next() {
    if (current_ >= steps_.size()) {
        if (anyDryContact_) {
            phase_ = Phase::Rereading;
            if (onProgress) onProgress(kRereading);
            engine_.startDryContactReread();
        } else {
            beginConfirm();
        }
        return;
    }
    const instruments::RestoreStep& step = steps_[current_];
    if (onProgress) onProgress(QString(kWriting).arg(QString::fromStdString(step.description)));
    if (step.isBatch()) {
        // A batch the engine refuses to start is recorded as a failed write here, so the plan
        // moves on to the next step instead of waiting.
        if (!engine_.startBatch(step.batch, step.capacityChanged)) onWriteResult(false);
    } else {
        engine_.sendBlockWrite(step.frame);
    }
}

// Success leaves the keys at Pending: an accepted write counts as confirmed only once check()
// finds the value in the snapshot.
void ConfigRestore::onWriteResult(bool ok) {
    if (phase_ != Phase::Writing || current_ >= steps_.size()) return;
    const instruments::RestoreStep& step = steps_[current_];
    if (!ok) {
        for (const auto& k : step.keys) results_[k] = ItemResult::WriteFailed;
        if (onProgress)
            onProgress(QString(kWriteFailed).arg(QString::fromStdString(step.description)));
    }
    ++current_;
    // Leave the engine's handler before the next write goes out.
    QTimer::singleShot(0, this, &ConfigRestore::next);
}

void ConfigRestore::onRereadDone() {
    if (phase_ != Phase::Rereading) return;
    beginConfirm();
}

void ConfigRestore::beginConfirm() {
    phase_ = Phase::Confirming;
    engine_.setDialogListener(nullptr);
    engine_.closeDialog();
    if (onProgress) onProgress(kConfirming);
    acceptedAtConfirm_ = engine_.rxCounters().accepted;
    confirmClock_.start();
    checkTimer_->start();
}

void ConfigRestore::check() {
    // With 120 accepted when confirming began, values are compared from 122 on; before that the
    // snapshot may still hold what was read before the restore.
    const bool fresh = engine_.rxCounters().accepted >= acceptedAtConfirm_ + kFreshReplies;
    if (fresh) {
        const instruments::ConfigBackup now = instruments::captureConfig(engine_.snapshot(), "");
        bool allConfirmed = true;
        for (auto& [key, result] : results_) {
            // Refused items are passed over without clearing allConfirmed, so a restore whose
            // writes all failed ends on the first fresh check, not at the timeout.
            if (result == ItemResult::WriteFailed) continue;
            const instruments::ConfigItem* want = file_.find(key);
            const instruments::ConfigItem* have = now.find(key);
            const bool same = want && have && want->value == have->value;
            result = same ? ItemResult::Confirmed : ItemResult::Pending;
            allConfirmed = allConfirmed && same;
        }
        if (allConfirmed) return finish();
    }
    if (confirmClock_.elapsed() > kConfirmTimeoutMs) finish();
}

void ConfigRestore::finish() {
    checkTimer_->stop();
    // Idle is set before the callbacks run, so running() is already false inside onFinished.
    phase_ = Phase::Idle;
    int confirmed = 0, notConfirmed = 0, failed = 0;
    for (auto& [key, result] : results_) {
        if (result == ItemResult::Pending) result = ItemResult::NotConfirmed;
        confirmed += result == ItemResult::Confirmed;
        notConfirmed += result == ItemResult::NotConfirmed;
        failed += result == ItemResult::WriteFailed;
    }
    // Five keys with one refused and one still Pending give 3, 1 and 1.
    const QString summary = QString(kDone).arg(confirmed).arg(notConfirmed).arg(failed);
    if (onProgress) onProgress(summary);
    if (onFinished) onFinished(summary);
}

}  // namespace mvr::gui
