#include "gui/instruments/config_window.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/device/device_snapshot.h"
#include "core/session/engine.h"
#include "gui/common/error_box.h"
#include "gui/instruments/config_restore.h"
#include "platform/export/spreadsheet_writer.h"

namespace mvr::gui {
namespace {

constexpr const char* kCaption = "Configuration backup";
constexpr const char* kSave = "Save configuration...";
constexpr const char* kOpen = "Compare with file...";
constexpr const char* kRestore = "Restore ticked items";
constexpr const char* kOnlyDiffers = "Only differences";
constexpr const char* kNoFile = "No file compared yet.";
constexpr const char* kFileLine = "File: %1 — saved %2, controller %3 (%4). %5 of %6 items differ.";
constexpr const char* kHeadings[] = {"Item", "File value", "Current value", "Restore result"};
constexpr const char* kNotConnected =
    "The controller's configuration is not read yet: connect and wait for the start-up sequence.";
constexpr const char* kSerialOnly = "Restore works on the serial link only.";
constexpr const char* kNothingTicked = "No item is ticked for restore.";
constexpr const char* kBusy = "A restore is already running.";
constexpr const char* kOpenFailed = "Could not read %1: %2";
constexpr const char* kSaved = "Configuration saved to %1";
constexpr const char* kSaveFailed = "Could not save the configuration to %1: %2";
constexpr const char* kFilePrefix = "MVR-2700 configuration ";
const QColor kDiffers(0xFF, 0xD8, 0xD8);
const QColor kConfirmed(0xD8, 0xF5, 0xD8);

QString resultText(ConfigRestore::ItemResult r) {
    switch (r) {
        case ConfigRestore::ItemResult::Pending:
            return "writing...";
        case ConfigRestore::ItemResult::Confirmed:
            return "confirmed";
        case ConfigRestore::ItemResult::NotConfirmed:
            return "not confirmed";
        case ConfigRestore::ItemResult::WriteFailed:
            return "write refused";
    }
    return {};
}

bool configRead(const device::DeviceSnapshot& s) { return !s.networkIdentity.MacText.empty(); }

}  // namespace

TfrmConfigBackup::TfrmConfigBackup(session::Engine& engine, QString folder,
                                   std::uint16_t testStartCode, QWidget* parent)
    : QWidget(parent, Qt::Window),
      engine_(engine),
      folder_(std::move(folder)),
      testStartCode_(testStartCode),
      restore_(new ConfigRestore(engine, this)) {
    setObjectName("TfrmConfigBackup");
    setWindowTitle(kCaption);
    resize(820, 640);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    btnSaveConfig_ = new QPushButton(kSave, this);
    btnSaveConfig_->setObjectName("btnSaveConfig");
    btnOpenConfig_ = new QPushButton(kOpen, this);
    btnOpenConfig_->setObjectName("btnOpenConfig");
    btnRestore_ = new QPushButton(kRestore, this);
    btnRestore_->setObjectName("btnRestore");
    btnRestore_->setEnabled(false);
    for (QPushButton* b : {btnSaveConfig_, btnOpenConfig_, btnRestore_}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addSpacing(12);
    cbOnlyDiffers_ = new QCheckBox(kOnlyDiffers, this);
    cbOnlyDiffers_->setObjectName("cbOnlyDiffers");
    top->addWidget(cbOnlyDiffers_);
    top->addStretch(1);
    outer->addLayout(top);
    lblFile_ = new QLabel(kNoFile, this);
    lblFile_->setObjectName("lblFile");
    lblFile_->setWordWrap(true);
    outer->addWidget(lblFile_);

    tblCompare_ = new QTableWidget(0, kColumnCount, this);
    tblCompare_->setObjectName("tblCompare");
    QStringList headings;
    for (const char* h : kHeadings) headings << h;
    tblCompare_->setHorizontalHeaderLabels(headings);
    tblCompare_->verticalHeader()->setVisible(false);
    tblCompare_->verticalHeader()->setDefaultSectionSize(tblCompare_->fontMetrics().height() + 8);
    tblCompare_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblCompare_->setSelectionMode(QAbstractItemView::NoSelection);
    tblCompare_->horizontalHeader()->setSectionResizeMode(kColItem, QHeaderView::ResizeToContents);
    tblCompare_->horizontalHeader()->setSectionResizeMode(kColFile, QHeaderView::Stretch);
    tblCompare_->horizontalHeader()->setSectionResizeMode(kColCurrent, QHeaderView::Stretch);
    tblCompare_->horizontalHeader()->setSectionResizeMode(kColResult,
                                                          QHeaderView::ResizeToContents);
    outer->addWidget(tblCompare_, 1);

    memRestore_ = new QPlainTextEdit(this);
    memRestore_->setObjectName("memRestore");
    memRestore_->setReadOnly(true);
    memRestore_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memRestore_->setMaximumHeight(110);
    outer->addWidget(memRestore_);

    connect(btnSaveConfig_, &QPushButton::clicked, this, &TfrmConfigBackup::onSave);
    connect(btnOpenConfig_, &QPushButton::clicked, this, &TfrmConfigBackup::onOpen);
    connect(btnRestore_, &QPushButton::clicked, this, &TfrmConfigBackup::onRestore);
    connect(cbOnlyDiffers_, &QCheckBox::toggled, this, &TfrmConfigBackup::applyRowFilter);
    restore_->onProgress = [this](const QString& line) {
        log(line);
        showResults();
    };
    restore_->onFinished = [this] {
        refreshCompare();
        showResults();
        btnRestore_->setEnabled(true);
        btnOpenConfig_->setEnabled(true);
    };
}

TfrmConfigBackup::~TfrmConfigBackup() = default;

void TfrmConfigBackup::log(const QString& line) {
    memRestore_->appendPlainText(QTime::currentTime().toString("HH:mm:ss  ") + line);
}

QString TfrmConfigBackup::saveTo(const QString& folder, QString* error) {
    const auto& snapshot = engine_.snapshot();
    if (!configRead(snapshot)) {
        if (error) *error = kNotConnected;
        return {};
    }
    const QDateTime now = QDateTime::currentDateTime();
    const auto backup =
        instruments::captureConfig(snapshot, now.toString("yyyy-MM-dd HH:mm:ss").toStdString());
    const QString name = kFilePrefix + QString::fromStdString(backup.serial) + " " +
                         now.toString("yyyyMMdd-HHmmss") + ".json";
    const platform::SaveResult r =
        platform::SaveNewFile(folder, name, QByteArray::fromStdString(instruments::toJson(backup)));
    if (!r.ok) {
        if (error) *error = QString(kSaveFailed).arg(r.path, r.reason);
        return {};
    }
    log(QString(kSaved).arg(r.path));
    return r.path;
}

bool TfrmConfigBackup::openFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QString(kOpenFailed).arg(path, f.errorString());
        return false;
    }
    // A backup is a few kilobytes; anything much larger is not one.
    const QByteArray bytes = f.read(1 << 20);
    std::string why;
    const auto backup = instruments::fromJson(bytes.toStdString(), &why);
    if (!backup) {
        if (error) *error = QString(kOpenFailed).arg(path, QString::fromStdString(why));
        return false;
    }
    compareWith(*backup);
    lblFile_->setText(QString(kFileLine)
                          .arg(QFileInfo(path).fileName(), QString::fromStdString(backup->savedAt),
                               QString::fromStdString(backup->serial),
                               QString::fromStdString(backup->mac))
                          .arg(differingKeys().size())
                          .arg(rows_.size()));
    return true;
}

void TfrmConfigBackup::compareWith(const instruments::ConfigBackup& file) {
    file_ = file;
    refreshCompare();
    // Tick exactly the differing items.
    for (int r = 0; r < tblCompare_->rowCount(); ++r)
        tblCompare_->item(r, kColItem)
            ->setCheckState(rows_[r].differs ? Qt::Checked : Qt::Unchecked);
    btnRestore_->setEnabled(!restore_->running());
}

void TfrmConfigBackup::refreshCompare() {
    if (!file_) return;
    const std::set<std::string> ticked =
        tblCompare_->rowCount() ? selectedKeys() : std::set<std::string>{};
    const bool keepTicks = tblCompare_->rowCount() != 0;
    rows_ = instruments::compareConfig(*file_, instruments::captureConfig(engine_.snapshot(), ""));
    tblCompare_->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const auto& row = rows_[r];
        auto* item = new QTableWidgetItem(QString::fromStdString(row.label));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(Qt::UserRole, QString::fromStdString(row.key));
        item->setCheckState(keepTicks && ticked.count(row.key) ? Qt::Checked : Qt::Unchecked);
        tblCompare_->setItem(r, kColItem, item);
        tblCompare_->setItem(r, kColFile,
                             new QTableWidgetItem(QString::fromStdString(row.fileText)));
        tblCompare_->setItem(r, kColCurrent,
                             new QTableWidgetItem(QString::fromStdString(row.currentText)));
        tblCompare_->setItem(r, kColResult, new QTableWidgetItem);
        for (int c = 0; c < kColumnCount; ++c) {
            if (row.differs) tblCompare_->item(r, c)->setBackground(kDiffers);
            if (row.differs && c != kColResult) {
                QFont bold = tblCompare_->font();
                bold.setBold(true);
                tblCompare_->item(r, c)->setFont(bold);
            }
        }
    }
    showResults();
}

void TfrmConfigBackup::setOnlyDifferences(bool on) { cbOnlyDiffers_->setChecked(on); }

void TfrmConfigBackup::applyRowFilter() {
    const bool only = cbOnlyDiffers_->isChecked();
    const auto& results = restore_->results();
    for (int r = 0; r < tblCompare_->rowCount(); ++r)
        tblCompare_->setRowHidden(r, only && !rows_[r].differs && !results.count(rows_[r].key));
}

void TfrmConfigBackup::showResults() {
    const auto& results = restore_->results();
    for (int r = 0; r < tblCompare_->rowCount(); ++r) {
        const auto it = results.find(rows_[r].key);
        QTableWidgetItem* cell = tblCompare_->item(r, kColResult);
        cell->setText(it == results.end() ? QString() : resultText(it->second));
        if (it != results.end() && it->second == ConfigRestore::ItemResult::Confirmed)
            for (int c = 0; c < kColumnCount; ++c)
                tblCompare_->item(r, c)->setBackground(kConfirmed);
    }
    applyRowFilter();
}

std::set<std::string> TfrmConfigBackup::selectedKeys() const {
    std::set<std::string> keys;
    for (int r = 0; r < tblCompare_->rowCount(); ++r) {
        const QTableWidgetItem* item = tblCompare_->item(r, kColItem);
        if (item && item->checkState() == Qt::Checked)
            keys.insert(item->data(Qt::UserRole).toString().toStdString());
    }
    return keys;
}

void TfrmConfigBackup::setSelected(const std::string& key, bool on) {
    for (int r = 0; r < tblCompare_->rowCount(); ++r)
        if (rows_[r].key == key)
            tblCompare_->item(r, kColItem)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QStringList TfrmConfigBackup::differingKeys() const {
    QStringList keys;
    for (const auto& r : rows_)
        if (r.differs) keys << QString::fromStdString(r.key);
    return keys;
}

QString TfrmConfigBackup::resultOf(const std::string& key) const {
    const auto& results = restore_->results();
    const auto it = results.find(key);
    return it == results.end() ? QString() : resultText(it->second);
}

bool TfrmConfigBackup::restoreRunning() const { return restore_->running(); }

bool TfrmConfigBackup::restoreSelected(QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!file_) return fail(kNoFile);
    if (restore_->running()) return fail(kBusy);
    if (engine_.linkMode() != link::LinkMode::Serial) return fail(kSerialOnly);
    if (!configRead(engine_.snapshot())) return fail(kNotConnected);
    const std::set<std::string> keys = selectedKeys();
    if (keys.empty()) return fail(kNothingTicked);
    auto plan = instruments::planRestore(*file_, engine_.snapshot(), keys, testStartCode_);
    if (!plan) return fail(QString::fromStdString(plan.error().message()));
    if (!restore_->start(*file_, std::move(plan.value()))) return fail(kNothingTicked);
    btnRestore_->setEnabled(false);
    btnOpenConfig_->setEnabled(false);
    showResults();
    return true;
}

void TfrmConfigBackup::onSave() {
    QString error;
    if (saveTo(folder_, &error).isEmpty()) showApplicationError(error, this);
}

void TfrmConfigBackup::onOpen() {
    auto* dialog = new QFileDialog(this, kOpen, folder_, "Configuration (*.json)");
    dialog->setObjectName("dlgOpenConfig");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        QString error;
        if (!openFile(path, &error)) showApplicationError(error, this);
    });
    dialog->open();
}

void TfrmConfigBackup::onRestore() {
    QString error;
    if (!restoreSelected(&error)) showApplicationError(error, this);
}

}  // namespace mvr::gui
