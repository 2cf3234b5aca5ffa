/*
 * Shows the tap's ring of frames in a table that catches up in steps of a quarter second instead
 * of frame by frame. The tap's callback only sets dirty_; the timer sees the flag and calls
 * refresh(), which renews the statistics and the status line and, unless paused, lets the model
 * follow the ring. The kind check boxes form one bit mask that selects both the table's rows and
 * the lines a save writes. The constructor registers with the tap and the destructor deregisters,
 * so the tap must still exist when the window goes.
 */
#include "gui/instruments/traffic_monitor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/common/error_box.h"
#include "gui/instruments/traffic_monitor_model.h"
#include "gui/instruments/traffic_tap.h"
#include "platform/export/spreadsheet_writer.h"

namespace mvr::gui {
namespace {

constexpr const char* kCaption = "Traffic monitor";
constexpr const char* kPause = "Pause";
constexpr const char* kResume = "Resume";
constexpr const char* kClear = "Clear";
constexpr const char* kCopy = "Copy";
constexpr const char* kSave = "Save...";
constexpr const char* kShow = "Show:";
constexpr const char* kStatsTitle = "Link statistics";
constexpr const char* kSaved = "Saved to %1";
constexpr const char* kSaveFailed = "Could not save the traffic to %1: %2";
constexpr const char* kFramesShown = "%1 frames kept (at most %2), %3 dropped from the ring";
constexpr const char* kFilePrefix = "MVR-2700 traffic ";
// In milliseconds. 50 frames within one interval set dirty_ 50 times but cost one refresh.
constexpr int kRefreshMs = 250;

// Indexed by the FrameKind's number, as are kKindNames and cbKinds_, so the order must be that of
// the enum.
const std::array<const char*, instruments::kFrameKindCount> kKindCaptions = {
    "Polls", "Writes", "Records", "Logs", "Firmware", "Exceptions", "Dropped", "Other"};
const std::array<const char*, instruments::kFrameKindCount> kKindNames = {
    "cbKindPoll",     "cbKindWrite",     "cbKindRecord",  "cbKindLog",
    "cbKindFirmware", "cbKindException", "cbKindDropped", "cbKindOther"};

}  // namespace

// Order matters here: the check boxes and the model must exist before rebuild() runs at the end,
// and the observer and the timer start only when every label they lead to is there.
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
    btnCopy_ = new QPushButton(kCopy, this);
    btnCopy_->setObjectName("btnCopy");
    for (QPushButton* b : {btnPause_, btnClear_, btnCopy_, btnSave_}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addSpacing(16);
    top->addWidget(new QLabel(kShow, this));
    for (int k = 0; k < instruments::kFrameKindCount; ++k) {
        auto* cb = new QCheckBox(kKindCaptions[k], this);
        cb->setObjectName(kKindNames[k]);
        // Checked before toggled is connected: rebuild() reads every check box and the model, and
        // neither is complete while this loop runs.
        cb->setChecked(true);
        connect(cb, &QCheckBox::toggled, this, &TfrmTrafficMonitor::rebuild);
        cbKinds_[k] = cb;
        top->addWidget(cb);
    }
    top->addStretch(1);
    outer->addLayout(top);

    auto* body = new QHBoxLayout;
    model_ = new TrafficTableModel(tap_.log(), this);
    tblTraffic_ = new QTableView(this);
    tblTraffic_->setObjectName("tblTraffic");
    tblTraffic_->setModel(model_);
    tblTraffic_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblTraffic_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblTraffic_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblTraffic_->setWordWrap(false);
    tblTraffic_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tblTraffic_->setShowGrid(false);
    tblTraffic_->setAlternatingRowColors(true);
    tblTraffic_->setTextElideMode(Qt::ElideRight);
    tblTraffic_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblTraffic_->verticalHeader()->hide();
    // One height for every row: the view lays out thousands of rows without asking each.
    tblTraffic_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblTraffic_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* head = tblTraffic_->horizontalHeader();
    head->setSectionResizeMode(QHeaderView::Interactive);
    head->setStretchLastSection(true);  // the bytes take what is left, cut at the right
    const QFontMetrics fm(font());
    tblTraffic_->setColumnWidth(TrafficTableModel::Time, fm.horizontalAdvance("00:00:00.000") + 14);
    tblTraffic_->setColumnWidth(TrafficTableModel::Direction, fm.horizontalAdvance("Dir") + 18);
    tblTraffic_->setColumnWidth(TrafficTableModel::Length, fm.horizontalAdvance("Length") + 14);
    tblTraffic_->setColumnWidth(TrafficTableModel::Decoding, 340);
    auto* copy = new QAction(kCopy, tblTraffic_);
    copy->setObjectName("actCopy");
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut acts only while the table or a child of it has the focus.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &TfrmTrafficMonitor::copySelection);
    tblTraffic_->addAction(copy);
    tblTraffic_->setContextMenuPolicy(Qt::ActionsContextMenu);
    body->addWidget(tblTraffic_, 1);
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
    connect(btnCopy_, &QPushButton::clicked, this, &TfrmTrafficMonitor::copySelection);

    // Runs inside the tap's notify(), so it does no more than set a flag. The lambda holds this,
    // which is why the destructor must unobserve.
    observer_ = tap_.observe([this] { dirty_ = true; });
    tmrRefresh_->start();
    rebuild();
}

TfrmTrafficMonitor::~TfrmTrafficMonitor() { tap_.unobserve(observer_); }

// Called by code and by the button's toggled signal. Called by code, setChecked() comes back in
// here through the signal, and the comparison ends that recursion. Resuming refreshes at once, so
// the frames of the pause appear without waiting for the timer.
void TfrmTrafficMonitor::setPaused(bool paused) {
    if (btnPause_->isChecked() != paused) btnPause_->setChecked(paused);
    btnPause_->setText(paused ? kResume : kPause);
    if (!paused) refresh();
}

bool TfrmTrafficMonitor::paused() const { return btnPause_->isChecked(); }

void TfrmTrafficMonitor::setKindShown(instruments::FrameKind kind, bool shown) {
    cbKinds_[static_cast<int>(kind)]->setChecked(shown);
}

// Bit k stands for kind number k: with only kinds 0 and 2 checked the mask is 1 + 4 = 5. With no
// box checked it is 0 and no frame matches.
unsigned TfrmTrafficMonitor::kindMask() const {
    unsigned mask = 0;
    for (int k = 0; k < instruments::kFrameKindCount; ++k)
        if (cbKinds_[k]->isChecked()) mask |= 1u << k;
    return mask;
}

// The statistics and the counts are renewed during a pause too; only the table stands still.
void TfrmTrafficMonitor::refresh() {
    dirty_ = false;
    // Escaped first, then broken into lines: the other way round the break tags would be escaped
    // and shown as text.
    lblStats_->setText(tap_.statsText().toHtmlEscaped().replace('\n', "<br>"));
    const auto& log = tap_.log();
    lblStatus_->setText(
        QString(kFramesShown).arg(log.size()).arg(log.capacity()).arg(log.dropped()) + savedNote_);
    if (paused()) return;
    // At the end the view follows new frames; scrolled back, the rows in view
    // stay in view, also when the ring drops the oldest above them.
    QScrollBar* bar = tblTraffic_->verticalScrollBar();
    // Both values are read before follow(), because adding and removing rows changes the bar's
    // range.
    const bool atEnd = bar->value() >= bar->maximum();
    const int before = bar->value();
    const int gone = model_->follow();
    // With the bar at 500 and 20 rows gone from the top, the same frames now begin at 480. If more
    // rows went than lay above the view, it stops at 0.
    if (atEnd)
        tblTraffic_->scrollToBottom();
    else
        bar->setValue(std::max(0, before - gone));  // one step per row
}

// setKinds() ignores an unchanged mask, so the model's own rebuild() is needed when only the ring
// changed, as after a clear.
void TfrmTrafficMonitor::rebuild() {
    if (model_->kinds() != kindMask())
        model_->setKinds(kindMask());
    else
        model_->rebuild();
    tblTraffic_->scrollToBottom();
}

QString TfrmTrafficMonitor::shownText() const {
    QStringList lines;
    for (int r = 0; r < model_->rowCount(); ++r) lines << model_->lineText(r);
    return lines.join('\n');
}

// The selection model promises no order for its rows; sorting gives the lines from top to bottom,
// oldest first.
QString TfrmTrafficMonitor::selectedText() const {
    QList<int> rows;
    for (const QModelIndex& i : tblTraffic_->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (int r : rows) lines << model_->lineText(r);
    return lines.join('\n');
}

void TfrmTrafficMonitor::copySelection() {
    const QString text = selectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text + '\n');
}

// The lines come from the ring through the kind mask, not from the table's rows, so frames logged
// during a pause are written too.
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
    // Not called when the chooser is cancelled. saveFolder_ changes only after a successful save,
    // and savedNote_ stays in the status line because refresh() appends it each time.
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

// Empties the ring itself, so other readers of the tap see it empty as well. The explicit
// rebuild() is needed during a pause, when refresh() leaves the table alone.
void TfrmTrafficMonitor::onClear() {
    tap_.clear();
    rebuild();
    refresh();
}

}  // namespace mvr::gui
