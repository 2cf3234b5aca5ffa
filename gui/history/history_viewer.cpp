#include "gui/history/history_viewer.h"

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
const char* const kLegendCaption = "약어 풀이 ";
const char* const kTotalPrefix = "전체 : ";
const char* const kNoExcel = "No Excel";
const char* const kSavedText = "The log was saved as";
const char* const kOpenFailed = "The file could not be opened";
const char* const kOpenFilter = "Log exports (*.xlsx *.csv)";
const char* const kOtherLog = "The file holds another kind of log";

using mvr::history::HistoryKind;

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

HistoryViewer::HistoryViewer(HistoryKind kind, QWidget* parent)
    : QDialog(parent), kind_(kind), layout_(mvr::history::LayoutFor(kind)) {
    setObjectName(QString::fromStdString(layout_.className));
    setWindowTitle(QString::fromStdString(layout_.caption));
    // No system menu and no caption buttons; Esc and the window manager still close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(layout_.width, layout_.height);
    clock_ = [] { return QDateTime::currentDateTime(); };
    buildWindow();
    writeHeadings();
    setIdleButtons(false);
}

HistoryViewer::~HistoryViewer() {
    // The worker holds its own copy of the rows; the file it writes is finished, not cut off.
    if (saver_) saver_->wait();
}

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
    if (layout_.hasLegendButton) {
        bitBtn2_ = MakeButton(top, "BitBtn2", QString::fromUtf8(kLegendCaption),
                              QString::fromUtf8(kLegendCaption), 76);
        row->addWidget(bitBtn2_);
    }
    gauge_ = new QProgressBar(top);
    gauge_->setObjectName("Gauge");
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    gauge_->setFixedHeight(20);
    gauge_->setMinimumWidth(70);
    gauge_->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; "
                       "text-align: center; color: black; }"
                       "QProgressBar::chunk { background-color: %1; }")
            .arg(colours::kLime.name()));
    row->addWidget(gauge_, 1);
    labAlarm_ = new QLabel(QString::fromUtf8(kTotalPrefix), top);
    labAlarm_->setObjectName("LabAlarm");
    labAlarm_->setMinimumWidth(78);
    row->addWidget(labAlarm_);
    outer->addWidget(top);

    model_ = new HistoryGridModel(static_cast<int>(layout_.columnWidths.size()), this);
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

    connect(bbtFileSave_, &QPushButton::clicked, this, &HistoryViewer::startSave);
    connect(bbtFileOpen_, &QPushButton::clicked, this, &HistoryViewer::chooseFile);
    connect(bbtReqStop_, &QPushButton::clicked, this, &HistoryViewer::requestStop);
    connect(bbtNewInfo_, &QPushButton::clicked, this, &HistoryViewer::requestNew);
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

void HistoryViewer::setIdleButtons(bool canSave) {
    running_ = false;
    bbtReqStop_->setEnabled(false);
    bbtNewInfo_->setEnabled(true);
    bbtClose_->setEnabled(true);
    bbtFileOpen_->setEnabled(true);
    bbtFileSave_->setEnabled(canSave);
}

void HistoryViewer::transferStarted() {
    running_ = true;
    model_->clear(mvr::history::kInitialGridRows - 1);
    gauge_->setValue(0);
    labAlarm_->setText(QString::fromUtf8(kTotalPrefix));
    bbtReqStop_->setEnabled(true);
    bbtNewInfo_->setEnabled(false);
    bbtFileOpen_->setEnabled(false);
    bbtFileSave_->setEnabled(false);
    bbtClose_->setEnabled(true);
}

void HistoryViewer::setRecordCount(int total) { model_->setRecordRows(total); }

void HistoryViewer::setProgress(int percent, int total) {
    gauge_->setValue(std::clamp(percent, 0, 100));
    labAlarm_->setText(QString::fromUtf8(kTotalPrefix) + QString::number(total));
}

void HistoryViewer::setRecord(int row, const std::vector<std::string>& cells) {
    model_->setRecord(row, cells);
}

void HistoryViewer::recordsArriving() {
    // "Stop Request " stays the way out while "Close" waits for the end.
    bbtClose_->setEnabled(false);
}

void HistoryViewer::transferComplete() { setIdleButtons(true); }

void HistoryViewer::transferEmpty() { setIdleButtons(false); }

void HistoryViewer::transferStopped() { setIdleButtons(model_->filledRowCount() > 0); }

void HistoryViewer::requestStop() {
    if (!running_) return;
    if (source_) source_->stopTransfer();
    transferStopped();
}

void HistoryViewer::requestNew() {
    transferStarted();
    if (source_) source_->startTransfer();
}

int HistoryViewer::gridRowCount() const { return model_->rowCount() + 1; }

QString HistoryViewer::cellText(int row, int column) const { return model_->cell(row, column); }

mvr::history::HistoryTable HistoryViewer::table() const {
    return {mvr::history::ExportTitle(kind_), layout_.headings, model_->filledRows()};
}

QString HistoryViewer::exportStem() const {
    const QTime now = clock_().time();
    return QString::fromStdString(
        mvr::history::ExportFileStem(kind_, now.hour(), now.minute(), now.second()));
}

bool HistoryViewer::saveFile() {
    const auto result =
        mvr::platform::SpreadsheetWriter::writeXlsx(table(), exportFolder_, exportStem());
    finishSave(result);
    return result.ok;
}

void HistoryViewer::startSave() {
    if (saver_) return;
    auto rows = table();
    if (rows.rows.size() <= kForegroundExportRows) {
        saveFile();
        return;
    }
    auto result = std::make_shared<mvr::platform::SaveResult>();
    saver_ =
        QThread::create([result, t = std::move(rows), folder = exportFolder_, stem = exportStem()] {
            *result = mvr::platform::SpreadsheetWriter::writeXlsx(t, folder, stem);
        });
    saver_->setObjectName("exportWorker");
    const bool saveWasEnabled = bbtFileSave_->isEnabled();
    const bool openWasEnabled = bbtFileOpen_->isEnabled();
    const bool newWasEnabled = bbtNewInfo_->isEnabled();
    bbtFileSave_->setEnabled(false);
    bbtFileOpen_->setEnabled(false);
    bbtNewInfo_->setEnabled(false);
    gauge_->setRange(0, 0);  // busy
    connect(saver_, &QThread::finished, this,
            [this, result, saveWasEnabled, openWasEnabled, newWasEnabled] {
                saver_->deleteLater();
                saver_ = nullptr;
                gauge_->setRange(0, 100);
                gauge_->setValue(100);
                if (!left_) {
                    bbtFileSave_->setEnabled(saveWasEnabled);
                    bbtFileOpen_->setEnabled(openWasEnabled);
                    bbtNewInfo_->setEnabled(newWasEnabled);
                }
                finishSave(*result);
            });
    saver_->start();
}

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

bool HistoryViewer::openFile(const QString& path) {
    const auto result = mvr::platform::ReadSpreadsheet(path);
    if (!result.table) {
        showMessage(QMessageBox::Warning, QString::fromLatin1(kOpenFailed),
                    path + "\n" + result.reason);
        return false;
    }
    // Columns of another viewer's export would land under the wrong headings.
    const auto& headings = result.table->headings;
    bool same = headings.size() >= 3 && headings.size() <= layout_.headings.size();
    for (std::size_t c = 0; same && c < headings.size(); ++c) {
        same = headings[c] == layout_.headings[c];
    }
    if (!same) {
        showMessage(QMessageBox::Warning, QString::fromLatin1(kOtherLog), path);
        return false;
    }
    const auto& rows = result.table->rows;
    model_->clear(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        model_->setRecord(static_cast<int>(i + 1), rows[i]);
    gauge_->setValue(rows.empty() ? 0 : 100);
    labAlarm_->setText(QString::fromUtf8(kTotalPrefix) + QString::number(rows.size()));
    setIdleButtons(!rows.empty());
    return true;
}

void HistoryViewer::showLegend() {
    TfrmHistList* legend = legend_ ? legend_ : SharedHistList();
    legend->showBeside(this);
}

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

void HistoryViewer::reject() {
    leave(false);
    QDialog::reject();
}

TfrmHistory::TfrmHistory(HistoryKind kind, QWidget* parent)
    : HistoryViewer(kind == HistoryKind::EventLog ? HistoryKind::AlarmLog : kind, parent) {}

TfrmEventHistory::TfrmEventHistory(QWidget* parent)
    : HistoryViewer(HistoryKind::EventLog, parent) {}

HistoryViewer* CreateHistoryViewer(HistoryKind kind, QWidget* parent) {
    if (kind == HistoryKind::EventLog) return new TfrmEventHistory(parent);
    return new TfrmHistory(kind, parent);
}

}  // namespace mvr::gui
