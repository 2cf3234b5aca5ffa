/*
 * Runs the window that reads a log through a HistorySource, shows it in a grid, and saves or opens
 * spreadsheet files. A request resets the window and starts the source; the record count, the
 * records and the end of the transfer then come in through the public methods, which update grid,
 * gauge, status line and buttons. The running flag, the total and the two partial marks are shared
 * by these steps and decide what an export is called. Long exports run on a worker thread with
 * their own copy of the rows, and closing tells the source once.
 */
#include "gui/history/history_viewer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

#include "gui/common/colours.h"
#include "gui/common/fonts.h"
#include "gui/history/hist_list.h"
#include "gui/history/history_grid_model.h"
#include "gui/history/history_source.h"
#include "platform/export/spreadsheet_reader.h"
#include "platform/export/spreadsheet_writer.h"

namespace mvr::gui {

namespace {

// The viewers' texts.
const char* const kFileNameLabel = "File Name";
const char* const kSaveHint = "Save File";
const char* const kCloseHint = "Close";
const char* const kStopCaption = "Stop Request ";
const char* const kNewCaption = "New Request";
const char* const kOpenCaption = "Open File";
// This text and the total's prefix are not ASCII and need fromUtf8 where they are used; fromLatin1
// would garble them.
const char* const kLegendCaption = "약어 풀이 ";
const char* const kTotalPrefix = "전체 : ";
const char* const kNoExcel = "No Excel";
const char* const kSavedText = "The log was saved as";
const char* const kOpenFailed = "The file could not be opened";
const char* const kOpenFilter = "Log exports (*.xlsx *.csv)";
const char* const kOtherLog = "The file holds another kind of log";
const char* const kFastCaption = "Fast log transfer";
const char* const kFastHint =
    "Ask for each record as soon as the last one is answered instead of at the poll rate; "
    "counts from the next New Request";
const char* const kModeFast = "Fast transfer";
const char* const kModePaced = "Transfer at the poll rate";
const char* const kModePlain = "Transfer";
const char* const kStateCounting = "asking for the record count";
// Filled by two arg calls in order: first the rows received, then the announced total.
const char* const kStateReading = "%1 of %2 records read";
const char* const kStateComplete = "all %1 records read";
const char* const kStateEmpty = "the log holds no record";
const char* const kStateStopped = "stopped after %1 of %2 records; an export is marked partial";
const char* const kStateStoppedEarly = "stopped before the record count arrived";
const char* const kStateOpened = "opened %1";

using mvr::history::HistoryKind;

// Makes a button of fixed size that takes focus by Tab only, so a mouse click does not pull the
// focus out of the file-name field or the grid.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& hint,
                        int width) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setFixedSize(width, 24);
    b->setFocusPolicy(Qt::TabFocus);
    // Enter in the file-name field must not press Save or Close.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The layout for the kind is fetched first, because name, caption, size, columns and headings are
// all taken from it. Save starts disabled as there is no record yet.
HistoryViewer::HistoryViewer(HistoryKind kind, QWidget* parent)
    : QDialog(parent), kind_(kind), layout_(mvr::history::LayoutFor(kind)) {
    setObjectName(QString::fromStdString(layout_.className));
    setWindowTitle(QString::fromStdString(layout_.caption));
    // No system menu and no caption buttons; Esc and the window manager still close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(layout_.width, layout_.height);
    // Supplies the time of day that exportStem puts into a file name.
    clock_ = [] { return QDateTime::currentDateTime(); };
    buildWindow();
    writeHeadings();
    setIdleButtons(false);
}

HistoryViewer::~HistoryViewer() {
    // The worker holds its own copy of the rows; the file it writes is finished, not cut off.
    if (saver_) saver_->wait();
}

// Creates the top panel, the grid and the transfer line once; the other methods change only the
// state and contents of these widgets.
void HistoryViewer::buildWindow() {
    setFont(verdanaFont(8));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QWidget(this);
    top->setObjectName("pnlTop");
    top->setFixedHeight(mvr::history::kTopPanelHeight + 4);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(3);

    auto* label = new QLabel(QString::fromLatin1(kFileNameLabel), top);
    label->setObjectName("Label1");
    edtFileName_ = new QLineEdit(top);
    edtFileName_->setObjectName("edtFileName");
    edtFileName_->setFixedWidth(kind_ == HistoryKind::EventLog ? 110 : 130);

    const QStyle* st = style();
    bbtFileSave_ = MakeButton(top, "bbtFileSave", kSaveHint, kSaveHint, 74);
    bbtFileSave_->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    bbtFileOpen_ = MakeButton(top, "bbtFileOpen", kOpenCaption, kOpenCaption, 80);
    bbtFileOpen_->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    bbtReqStop_ = MakeButton(top, "bbtReqStop", kStopCaption, kStopCaption, 96);
    bbtNewInfo_ = MakeButton(top, "bbtNewInfo", kNewCaption, kNewCaption, 88);
    bbtClose_ = MakeButton(top, "bbtClose", kCloseHint, kCloseHint, 60);

    row->addWidget(label);
    row->addWidget(edtFileName_);
    row->addWidget(bbtFileSave_);
    row->addWidget(bbtFileOpen_);
    row->addWidget(bbtReqStop_);
    row->addWidget(bbtNewInfo_);
    row->addWidget(bbtClose_);
    // The pointer stays null for a layout without the legend, hence the test before the connect at
    // the end.
    if (layout_.hasLegendButton) {
        bitBtn2_ = MakeButton(top, "BitBtn2", QString::fromUtf8(kLegendCaption),
                              QString::fromUtf8(kLegendCaption), 76);
        row->addWidget(bitBtn2_);
    }
    gauge_ = new QProgressBar(top);
    gauge_->setObjectName("Gauge");
    // Normal scale in percent. A background save switches to a busy bar and sets this range again
    // when it ends.
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    gauge_->setFixedHeight(20);
    gauge_->setMinimumWidth(70);
    gauge_->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; "
                       "text-align: center; color: black; }"
                       "QProgressBar::chunk { background-color: %1; }")
            .arg(colours::kLime.name()));
    // The stretch lets the gauge take the width that the fixed-size buttons leave over.
    row->addWidget(gauge_, 1);
    labAlarm_ = new QLabel(QString::fromUtf8(kTotalPrefix), top);
    labAlarm_->setObjectName("LabAlarm");
    labAlarm_->setMinimumWidth(78);
    row->addWidget(labAlarm_);
    outer->addWidget(top);

    model_ = new HistoryGridModel(static_cast<int>(layout_.columnWidths.size()), this);
    // The constant counts the heading row and the model does not, so one is taken off;
    // gridRowCount adds it back.
    model_->clear(mvr::history::kInitialGridRows - 1);
    grid_ = new QTableView(this);
    grid_->setObjectName("StringGrid1");
    grid_->setModel(model_);
    grid_->setFont(verdanaFont(8));
    grid_->setStyleSheet(
        QStringLiteral("QTableView { color: black; gridline-color: #c0c0c0; }"
                       "QTableView::item { padding: 0px 1px; }"));
    // The narrow "Ord" column shows its three digits whole, as the grid always did.
    grid_->setTextElideMode(Qt::ElideNone);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(mvr::history::kGridRowHeight);
    grid_->horizontalHeader()->setFixedHeight(mvr::history::kGridRowHeight + 2);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    for (std::size_t c = 0; c < layout_.columnWidths.size(); ++c) {
        grid_->setColumnWidth(static_cast<int>(c), layout_.columnWidths[c]);
    }
    grid_->horizontalHeader()->setStretchLastSection(false);
    outer->addWidget(grid_, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName("pnlTransfer");
    auto* line = new QHBoxLayout(bottom);
    line->setContentsMargins(4, 2, 4, 3);
    line->setSpacing(12);
    cbFast_ = new QCheckBox(QString::fromLatin1(kFastCaption), bottom);
    cbFast_->setObjectName("cbFastLogTransfer");
    cbFast_->setToolTip(QString::fromLatin1(kFastHint));
    cbFast_->hide();  // until a source offers it
    lblTransfer_ = new QLabel(bottom);
    lblTransfer_->setObjectName("lblTransfer");
    line->addWidget(cbFast_);
    line->addWidget(lblTransfer_, 1);
    outer->addWidget(bottom);
    // A change goes straight to the source. setSource blocks this signal while it loads the
    // source's own setting, so loading does not write back.
    connect(cbFast_, &QCheckBox::toggled, this, [this](bool on) {
        if (source_) source_->setFastTransfer(on);
    });

    connect(bbtFileSave_, &QPushButton::clicked, this, &HistoryViewer::startSave);
    connect(bbtFileOpen_, &QPushButton::clicked, this, &HistoryViewer::chooseFile);
    connect(bbtReqStop_, &QPushButton::clicked, this, &HistoryViewer::requestStop);
    connect(bbtNewInfo_, &QPushButton::clicked, this, &HistoryViewer::requestNew);
    // leave(true) comes first and sets left_, so a later leave(false) on the way out does nothing
    // and the source hears that the Close button was used.
    connect(bbtClose_, &QPushButton::clicked, this, [this] {
        leave(true);
        QDialog::reject();
    });
    if (bitBtn2_) connect(bitBtn2_, &QPushButton::clicked, this, &HistoryViewer::showLegend);
}

void HistoryViewer::writeHeadings() {
    QStringList headings;
    for (const auto& h : layout_.headings) headings << QString::fromStdString(h);
    model_->setHeadings(headings);
}

// The source may be null and is not deleted by the viewer. Without one, files can still be opened
// and saved, and the box for fast transfer stays hidden.
void HistoryViewer::setSource(HistorySource* source) {
    source_ = source;
    const bool offered = source_ && source_->offersFastTransfer();
    cbFast_->setVisible(offered);
    if (offered) {
        // Without the blocker, setChecked could fire toggled and send the value back to the source
        // it came from.
        const QSignalBlocker quiet(cbFast_);
        cbFast_->setChecked(source_->fastTransfer());
    }
}

QString HistoryViewer::transferText() const { return lblTransfer_->text(); }

// Puts the transfer's mode before the state. The mode is the one noted when the transfer started,
// not the present tick of the box, so the text stays true for the rows on display.
void HistoryViewer::showTransfer(const QString& state) {
    const bool offered = source_ && source_->offersFastTransfer();
    const char* mode = !offered ? kModePlain : usedFast_ ? kModeFast : kModePaced;
    lblTransfer_->setText(QString::fromLatin1(mode) + ": " + state);
}

// The common resting state after a transfer, an opened file or construction. Only Save depends on
// the contents, so the caller says whether there is something to save.
void HistoryViewer::setIdleButtons(bool canSave) {
    running_ = false;
    cbFast_->setEnabled(true);
    bbtReqStop_->setEnabled(false);
    bbtNewInfo_->setEnabled(true);
    bbtClose_->setEnabled(true);
    bbtFileOpen_->setEnabled(true);
    bbtFileSave_->setEnabled(canSave);
}

// Clears what an earlier transfer or file left behind. The partial marks matter most: left in
// place, they would end up in the title and file name of the next export. Open, Save and a new
// request stay off until the transfer ends, because they would work on rows that are still
// changing.
void HistoryViewer::transferStarted() {
    running_ = true;
    total_ = 0;
    titleMark_.clear();
    fileMark_.clear();
    // Must be set before showTransfer below, which takes the mode's name from it.
    usedFast_ = source_ && source_->offersFastTransfer() && source_->fastTransfer();
    cbFast_->setEnabled(false);  // the mode holds for the whole transfer
    showTransfer(QString::fromLatin1(kStateCounting));
    model_->clear(mvr::history::kInitialGridRows - 1);
    gauge_->setValue(0);
    labAlarm_->setText(QString::fromUtf8(kTotalPrefix));
    bbtReqStop_->setEnabled(true);
    bbtNewInfo_->setEnabled(false);
    bbtFileOpen_->setEnabled(false);
    bbtFileSave_->setEnabled(false);
    bbtClose_->setEnabled(true);
}

// Gives the grid its full height before the first record comes. It belongs after transferStarted,
// which sets the total back to 0. For an empty log the status text is left to transferEmpty.
void HistoryViewer::setRecordCount(int total) {
    total_ = total;
    model_->setRecordRows(total);
    if (total > 0) showTransfer(QString::fromLatin1(kStateReading).arg(0).arg(total));
}

// The percentage is clamped, so 104 shows as 100. The total is only displayed here; the one used
// for partial marks comes from setRecordCount.
void HistoryViewer::setProgress(int percent, int total) {
    gauge_->setValue(std::clamp(percent, 0, 100));
    labAlarm_->setText(QString::fromUtf8(kTotalPrefix) + QString::number(total));
}

// Rows count from 1. The status shows the highest row filled, not the number of calls: after rows
// 1, 2 and 5 of 10 it reads 5 of 10, and a row delivered twice does not raise it.
void HistoryViewer::setRecord(int row, const std::vector<std::string>& cells) {
    model_->setRecord(row, cells);
    // The status follows only a running transfer whose count is known; otherwise the record goes
    // into the grid and the text stays.
    if (running_ && total_ > 0)
        showTransfer(QString::fromLatin1(kStateReading).arg(model_->filledRowCount()).arg(total_));
}

// Only the button is blocked; Esc and the window manager still close through reject and
// closeEvent.
void HistoryViewer::recordsArriving() {
    // "Stop Request " stays the way out while "Close" waits for the end.
    bbtClose_->setEnabled(false);
}

// The number shown is taken from the rows in the grid, not from the announced total.
void HistoryViewer::transferComplete() {
    setIdleButtons(true);
    showTransfer(QString::fromLatin1(kStateComplete).arg(model_->filledRowCount()));
}

void HistoryViewer::transferEmpty() {
    setIdleButtons(false);
    showTransfer(QString::fromLatin1(kStateEmpty));
}

// Tells three cases apart. With 120 of 500 rows received, the log is marked partial; with no count
// yet, there is nothing to mark and the text says so; with all rows received, the stop came too
// late to matter and the log counts as complete.
void HistoryViewer::transferStopped() {
    const int received = model_->filledRowCount();
    // Rows read so far are worth saving, but never under the name of the whole log.
    if (total_ > 0 && received < total_) {
        // The title mark goes into the sheet, where openFile finds it again; the file mark goes
        // into the file name.
        titleMark_ = mvr::history::PartialTitleMark(received, total_);
        fileMark_ = mvr::history::PartialFileMark(received, total_);
        showTransfer(QString::fromLatin1(kStateStopped).arg(received).arg(total_));
    } else if (total_ == 0) {
        showTransfer(QString::fromLatin1(kStateStoppedEarly));
    } else {
        showTransfer(QString::fromLatin1(kStateComplete).arg(received));
    }
    // A stop after at least one row allows saving; a stop at 0 of 500 does not.
    setIdleButtons(received > 0);
}

// Does nothing unless a transfer is running. The source is told first, then the window goes to its
// stopped state at once without waiting for an answer.
void HistoryViewer::requestStop() {
    if (!running_) return;
    if (source_) source_->stopTransfer();
    transferStopped();
}

// The reset must come first: a source that delivers its count or records from inside startTransfer
// would otherwise have them wiped.
void HistoryViewer::requestNew() {
    transferStarted();
    if (source_) source_->startTransfer();
}

int HistoryViewer::gridRowCount() const { return model_->rowCount() + 1; }

QString HistoryViewer::cellText(int row, int column) const { return model_->cell(row, column); }

// Builds a separate copy of the rows, which is what allows a worker thread to write it. The
// partial mark directly follows the title, where openFile looks for it.
mvr::history::HistoryTable HistoryViewer::table() const {
    return {mvr::history::ExportTitle(kind_) + titleMark_, layout_.headings, model_->filledRows()};
}

// Combines the log's kind, the time of day and any partial mark. Both ways of saving take the stem
// when the save begins, not when it ends.
QString HistoryViewer::exportStem() const {
    const QTime now = clock_().time();
    return QString::fromStdString(
        mvr::history::ExportFileStem(kind_, now.hour(), now.minute(), now.second()) + fileMark_);
}

// Writes on the calling thread and returns when the file is done or has failed; the result is also
// reported to the user.
bool HistoryViewer::saveFile() {
    const auto result =
        mvr::platform::SpreadsheetWriter::writeXlsx(table(), exportFolder_, exportStem());
    finishSave(result);
    return result.ok;
}

// Small tables are written right here, larger ones on a worker thread so that the window keeps
// responding. saver_ also serves as the busy flag: while it is set, another call returns at once.
void HistoryViewer::startSave() {
    if (saver_) return;
    auto rows = table();
    if (rows.rows.size() <= kForegroundExportRows) {
        saveFile();
        return;
    }
    // Shared by the worker and the finish handler. The worker writes it before its thread finishes
    // and the handler reads it afterwards, so no lock is needed.
    auto result = std::make_shared<mvr::platform::SaveResult>();
    // The worker gets rows, folder and stem by value and never touches the viewer, whose widgets
    // may be used on the GUI thread only.
    saver_ =
        QThread::create([result, t = std::move(rows), folder = exportFolder_, stem = exportStem()] {
            *result = mvr::platform::SpreadsheetWriter::writeXlsx(t, folder, stem);
        });
    saver_->setObjectName("exportWorker");
    // Remembered so that the handler can put back the earlier state; simply enabling all three
    // could allow an action that was off before.
    const bool saveWasEnabled = bbtFileSave_->isEnabled();
    const bool openWasEnabled = bbtFileOpen_->isEnabled();
    const bool newWasEnabled = bbtNewInfo_->isEnabled();
    bbtFileSave_->setEnabled(false);
    bbtFileOpen_->setEnabled(false);
    bbtNewInfo_->setEnabled(false);
    // A range of 0 to 0 makes QProgressBar show a moving busy bar, since the writer gives no
    // progress.
    gauge_->setRange(0, 0);  // busy
    // Naming this object as the context makes the handler run on the viewer's thread, where it may
    // touch widgets, and drops the connection if the viewer is destroyed.
    connect(saver_, &QThread::finished, this,
            [this, result, saveWasEnabled, openWasEnabled, newWasEnabled] {
                saver_->deleteLater();
                // Back to null, so that the next startSave is let through.
                saver_ = nullptr;
                gauge_->setRange(0, 100);
                gauge_->setValue(100);
                // Once the viewer has been left, the end of the save must not turn Save on again.
                if (!left_) {
                    bbtFileSave_->setEnabled(saveWasEnabled);
                    bbtFileOpen_->setEnabled(openWasEnabled);
                    bbtNewInfo_->setEnabled(newWasEnabled);
                }
                finishSave(*result);
            });
    saver_->start();
}

// Both ways of saving end here. The last saved path changes only on success, and exactly one of
// the two signals is sent for a save. The message box does not block, so the signal goes out while
// the box is still open.
void HistoryViewer::finishSave(const mvr::platform::SaveResult& result) {
    if (!result.ok) {
        showMessage(QMessageBox::Warning, QString::fromLatin1(kNoExcel),
                    result.path + "\n" + result.reason);
        emit exportFailed(result.path, result.reason);
        return;
    }
    lastSavedPath_ = result.path;
    showMessage(QMessageBox::Information, QString::fromLatin1(kSavedText), result.path);
    emit exported(result.path);
}

// Returns while the file dialog is still open. A chosen path reaches openFile through the signal,
// a cancelled dialog sends none, and the dialog deletes itself on closing.
void HistoryViewer::chooseFile() {
    auto* dialog = new QFileDialog(this, QString::fromLatin1(kOpenCaption), exportFolder_,
                                   QString::fromLatin1(kOpenFilter));
    dialog->setObjectName("dlgFileOpen");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { openFile(path); });
    dialog->open();
}

// Replaces the grid with the rows of an exported file. Reading and checking come before the first
// change, so a refused file leaves the present rows, marks and status as they were.
bool HistoryViewer::openFile(const QString& path) {
    const auto result = mvr::platform::ReadSpreadsheet(path);
    if (!result.table) {
        showMessage(QMessageBox::Warning, QString::fromLatin1(kOpenFailed),
                    path + "\n" + result.reason);
        return false;
    }
    // Columns of another viewer's export would land under the wrong headings.
    const auto& headings = result.table->headings;
    // A file may have fewer columns than the layout, but at least three, and its headings must
    // match from the left. In a layout of 11 columns, 9 matching headings pass and 2 do not. The
    // upper limit also keeps the loop below inside the layout's headings.
    bool same = headings.size() >= 3 && headings.size() <= layout_.headings.size();
    for (std::size_t c = 0; same && c < headings.size(); ++c) {
        same = headings[c] == layout_.headings[c];
    }
    if (!same) {
        showMessage(QMessageBox::Warning, QString::fromLatin1(kOtherLog), path);
        return false;
    }
    const auto& rows = result.table->rows;
    // A partial export opened again stays marked when it is saved again.
    const std::string title = mvr::history::ExportTitle(kind_);
    const std::string& read = result.table->title;
    titleMark_.clear();
    fileMark_.clear();
    int received = 0, total = 0;
    // Looks at what follows the log's own title. A rest of " (partial: 120 of 500)" gives 120 and
    // 500, from which both marks are rebuilt; a result other than 2 means that a number was not
    // found, and the marks stay empty.
    if (read.size() > title.size() && read.compare(0, title.size(), title) == 0 &&
        std::sscanf(read.c_str() + title.size(), " (partial: %d of %d)", &received, &total) == 2) {
        titleMark_ = mvr::history::PartialTitleMark(received, total);
        fileMark_ = mvr::history::PartialFileMark(received, total);
    }
    // This is the file's own row count, also for a partial export of a longer log.
    total_ = static_cast<int>(rows.size());
    // Set directly, because showTransfer would put a transfer mode in front although nothing was
    // transferred.
    lblTransfer_->setText(QString::fromLatin1(kStateOpened).arg(QFileInfo(path).fileName()));
    // Announcing all rows at once spares setRecord from adding them one by one.
    model_->clear(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        model_->setRecord(static_cast<int>(i + 1), rows[i]);
    gauge_->setValue(rows.empty() ? 0 : 100);
    labAlarm_->setText(QString::fromUtf8(kTotalPrefix) + QString::number(rows.size()));
    setIdleButtons(!rows.empty());
    return true;
}

// A legend window set on this viewer goes before the shared one.
void HistoryViewer::showLegend() {
    TfrmHistList* legend = legend_ ? legend_ : SharedHistList();
    legend->showBeside(this);
}

// Keeps one box per viewer, made on first use. A second message replaces the text of the first and
// does not stack another box on it. open() returns at once, so the caller carries on while the box
// is showing.
void HistoryViewer::showMessage(int icon, const QString& text, const QString& detail) {
    if (!message_) {
        message_ = new QMessageBox(this);
        message_->setObjectName("msgHistory");
        message_->setStandardButtons(QMessageBox::Ok);
        message_->setWindowModality(Qt::WindowModal);
    }
    message_->setIcon(static_cast<QMessageBox::Icon>(icon));
    message_->setWindowTitle(windowTitle());
    message_->setText(text);
    message_->setInformativeText(detail);
    message_->open();
}

// Reached from the Close button, from reject and from closeEvent, sometimes by two of them for one
// closing. left_ lets only the first through, so the source gets one viewerClosed with the right
// reason.
void HistoryViewer::leave(bool closeButton) {
    if (left_) return;
    left_ = true;
    running_ = false;
    edtFileName_->clear();
    bbtFileSave_->setEnabled(false);
    gauge_->setValue(0);
    if (source_) source_->viewerClosed(closeButton);
}

void HistoryViewer::showEvent(QShowEvent* event) {
    // Makes leave work again, so a viewer that is hidden and shown once more also reports its next
    // closing.
    left_ = false;
    writeHeadings();
    QDialog::showEvent(event);
}

void HistoryViewer::closeEvent(QCloseEvent* event) {
    // Closing always works, whatever the transfer is doing.
    leave(false);
    event->accept();
    QDialog::closeEvent(event);
}

// QDialog calls this for Esc. It reports to the source itself and does not count on a close event
// to follow.
void HistoryViewer::reject() {
    leave(false);
    QDialog::reject();
}

// The event log has a class of its own, so that kind is replaced by the alarm log here.
// CreateHistoryViewer does not get into this case, as it sorts out the event log first.
TfrmHistory::TfrmHistory(HistoryKind kind, QWidget* parent)
    : HistoryViewer(kind == HistoryKind::EventLog ? HistoryKind::AlarmLog : kind, parent) {}

TfrmEventHistory::TfrmEventHistory(QWidget* parent)
    : HistoryViewer(HistoryKind::EventLog, parent) {}

// The viewer is made with new: a parent deletes it, and without a parent the caller has to.
HistoryViewer* CreateHistoryViewer(HistoryKind kind, QWidget* parent) {
    if (kind == HistoryKind::EventLog) return new TfrmEventHistory(parent);
    return new TfrmHistory(kind, parent);
}

}  // namespace mvr::gui
