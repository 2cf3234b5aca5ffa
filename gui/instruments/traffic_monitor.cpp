#include "gui/instruments/traffic_monitor.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/common/error_box.h"
#include "gui/instruments/traffic_tap.h"
#include "platform/export/spreadsheet_writer.h"

namespace mvr::gui {
namespace {

constexpr const char* kCaption = "Traffic monitor";
constexpr const char* kPause = "Pause";
constexpr const char* kResume = "Resume";
constexpr const char* kClear = "Clear";
constexpr const char* kSave = "Save...";
constexpr const char* kShow = "Show:";
constexpr const char* kStatsTitle = "Link statistics";
constexpr const char* kSaved = "Saved to %1";
constexpr const char* kSaveFailed = "Could not save the traffic to %1: %2";
constexpr const char* kFramesShown = "%1 frames kept (at most %2), %3 dropped from the ring";
constexpr const char* kFilePrefix = "MVR-2700 traffic ";
constexpr int kRefreshMs = 250;

const std::array<const char*, instruments::kFrameKindCount> kKindCaptions = {
    "Polls", "Writes", "Records", "Logs", "Firmware", "Exceptions", "Dropped", "Other"};
const std::array<const char*, instruments::kFrameKindCount> kKindNames = {
    "cbKindPoll",     "cbKindWrite",     "cbKindRecord",  "cbKindLog",
    "cbKindFirmware", "cbKindException", "cbKindDropped", "cbKindOther"};

}  // namespace

TfrmTrafficMonitor::TfrmTrafficMonitor(TrafficTap& tap, QString saveFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), tap_(tap), saveFolder_(std::move(saveFolder)) {
    setObjectName("TfrmTrafficMonitor");
    setWindowTitle(kCaption);
    resize(980, 560);

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    btnPause_ = new QPushButton(kPause, this);
    btnPause_->setObjectName("btnPause");
    btnPause_->setCheckable(true);
    btnClear_ = new QPushButton(kClear, this);
    btnClear_->setObjectName("btnClear");
    btnSave_ = new QPushButton(kSave, this);
    btnSave_->setObjectName("btnSave");
    for (QPushButton* b : {btnPause_, btnClear_, btnSave_}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addSpacing(16);
    top->addWidget(new QLabel(kShow, this));
    for (int k = 0; k < instruments::kFrameKindCount; ++k) {
        auto* cb = new QCheckBox(kKindCaptions[k], this);
        cb->setObjectName(kKindNames[k]);
        cb->setChecked(true);
        connect(cb, &QCheckBox::toggled, this, &TfrmTrafficMonitor::rebuild);
        cbKinds_[k] = cb;
        top->addWidget(cb);
    }
    top->addStretch(1);
    outer->addLayout(top);

    auto* body = new QHBoxLayout;
    memTraffic_ = new QPlainTextEdit(this);
    memTraffic_->setObjectName("memTraffic");
    memTraffic_->setReadOnly(true);
    memTraffic_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memTraffic_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    body->addWidget(memTraffic_, 1);
    auto* side = new QVBoxLayout;
    auto* title = new QLabel(QString("<b>%1</b>").arg(kStatsTitle), this);
    side->addWidget(title);
    lblStats_ = new QLabel(this);
    lblStats_->setObjectName("lblStats");
    lblStats_->setMinimumWidth(230);
    lblStats_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    side->addWidget(lblStats_);
    side->addStretch(1);
    body->addLayout(side);
    outer->addLayout(body, 1);

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName("lblStatus");
    outer->addWidget(lblStatus_);

    tmrRefresh_ = new QTimer(this);
    tmrRefresh_->setObjectName("tmrRefresh");
    tmrRefresh_->setInterval(kRefreshMs);
    connect(tmrRefresh_, &QTimer::timeout, this, [this] {
        if (dirty_) refresh();
    });
    connect(btnPause_, &QPushButton::toggled, this, &TfrmTrafficMonitor::setPaused);
    connect(btnClear_, &QPushButton::clicked, this, &TfrmTrafficMonitor::onClear);
    connect(btnSave_, &QPushButton::clicked, this, &TfrmTrafficMonitor::onSave);

    observer_ = tap_.observe([this] { dirty_ = true; });
    tmrRefresh_->start();
    rebuild();
}

TfrmTrafficMonitor::~TfrmTrafficMonitor() { tap_.unobserve(observer_); }

void TfrmTrafficMonitor::setPaused(bool paused) {
    if (btnPause_->isChecked() != paused) btnPause_->setChecked(paused);
    btnPause_->setText(paused ? kResume : kPause);
    if (!paused) refresh();
}

bool TfrmTrafficMonitor::paused() const { return btnPause_->isChecked(); }

void TfrmTrafficMonitor::setKindShown(instruments::FrameKind kind, bool shown) {
    cbKinds_[static_cast<int>(kind)]->setChecked(shown);
}

unsigned TfrmTrafficMonitor::kindMask() const {
    unsigned mask = 0;
    for (int k = 0; k < instruments::kFrameKindCount; ++k)
        if (cbKinds_[k]->isChecked()) mask |= 1u << k;
    return mask;
}

void TfrmTrafficMonitor::refresh() {
    dirty_ = false;
    lblStats_->setText(tap_.statsText().toHtmlEscaped().replace('\n', "<br>"));
    const auto& log = tap_.log();
    lblStatus_->setText(
        QString(kFramesShown).arg(log.size()).arg(log.capacity()).arg(log.dropped()) + savedNote_);
    if (paused()) return;
    // A clear or a ring that moved past what is shown: start again from the ring.
    const std::uint64_t oldest = log.lastSerial() - log.size() + 1;
    if (shownSerial_ > log.lastSerial() || shownSerial_ + 1 < oldest)
        rebuild();
    else
        appendNew();
}

void TfrmTrafficMonitor::rebuild() {
    memTraffic_->clear();
    const auto& log = tap_.log();
    memTraffic_->setMaximumBlockCount(static_cast<int>(log.capacity()) + 1);
    shownSerial_ = log.lastSerial() - log.size();
    appendNew();
}

void TfrmTrafficMonitor::appendNew() {
    const auto& log = tap_.log();
    const std::uint64_t first = log.lastSerial() - log.size() + 1;
    const unsigned mask = kindMask();
    QString lines;
    for (std::uint64_t s = std::max(first, shownSerial_ + 1); s <= log.lastSerial(); ++s) {
        const auto& e = log.at(static_cast<std::size_t>(s - first));
        if (!(mask & instruments::kindBit(e.kind))) continue;
        if (!lines.isEmpty()) lines += '\n';
        lines += QString::fromStdString(instruments::formatEntry(e));
    }
    shownSerial_ = log.lastSerial();
    if (!lines.isEmpty()) memTraffic_->appendPlainText(lines);
}

QString TfrmTrafficMonitor::shownText() const { return memTraffic_->toPlainText(); }

QString TfrmTrafficMonitor::saveTo(const QString& folder, QString* error) {
    const QString name =
        kFilePrefix + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".txt";
    const QByteArray bytes = QByteArray::fromStdString(tap_.log().text(kindMask()));
    const platform::SaveResult r = platform::SaveNewFile(folder, name, bytes);
    if (!r.ok) {
        if (error) *error = QString(kSaveFailed).arg(r.path, r.reason);
        return {};
    }
    return r.path;
}

void TfrmTrafficMonitor::onSave() {
    // The chooser is asynchronous, so polling and this window keep running.
    auto* dialog = new QFileDialog(this, kSave, saveFolder_);
    dialog->setObjectName("dlgSaveFolder");
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        QString error;
        const QString path = saveTo(folder, &error);
        if (path.isEmpty()) {
            showApplicationError(error, this);
            return;
        }
        saveFolder_ = folder;
        savedNote_ = "   " + QString(kSaved).arg(path);
        refresh();
    });
    dialog->open();
}

void TfrmTrafficMonitor::onClear() {
    tap_.clear();
    rebuild();
    refresh();
}

}  // namespace mvr::gui
