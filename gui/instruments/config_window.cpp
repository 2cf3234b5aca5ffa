/*
 * Builds the backup window and moves data between the engine's snapshot, a JSON file and the
 * compare table. Saving captures the snapshot and writes it out; opening parses a file into file_,
 * from which refreshCompare() builds rows_ and the table. Row r of the table stands for rows_[r],
 * and the filter, tick and result methods rely on that. The ticked keys go through planRestore()
 * to ConfigRestore, whose two callbacks bring progress and results back into the log and the
 * table.
 */
#include "gui/instruments/config_window.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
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
constexpr const char* kFileLine = "File: %1 — saved %2. %3 of %4 items differ.";
constexpr const char* kVerified =
    "Digest verified: the file is complete and unchanged since it was saved.";
constexpr const char* kNotVerified =
    "Not verified: this file was written before files carried a digest. Nothing is ticked; "
    "check each value before you tick it.";
constexpr const char* kOtherController =
    "This file was saved from another controller (serial %1, MAC %2, IP %3); this one is serial "
    "%4, MAC %5, IP %6. Its addresses, device ID and control-unit record are not ticked: tick "
    "them only to make this controller a copy of that one.";
constexpr const char* kSameController = "The file was saved from this controller.";
constexpr const char* kNotHeldLine = "Not held in the file: %1.";
constexpr const char* kPanelPassword = "Front-panel password (control-unit record only):";
constexpr const char* kIdentityHeadings[] = {"Controller", "In the file", "This controller"};
// The order is tied to the pointer arrays in showIdentities(), where row 1, the firmware, is
// treated apart from the others.
constexpr const char* kIdentityRows[] = {"Serial number", "Firmware", "MAC address", "IP address"};
constexpr const char* kSummaryCaption = "Restore";
// One heading per Column value, in the same order; a new column needs an entry in both.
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
const QColor kIdentityDiffers(0xFF, 0xB0, 0xB0);
const QColor kConfirmed(0xD8, 0xF5, 0xD8);

// Pending reads as writing until the item is settled, so the text stays through the re-read and
// the confirm phase as well.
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

// A non-empty MAC text is taken as the sign that the controller has been read; saving and
// restoring both refuse without it.
bool configRead(const device::DeviceSnapshot& s) { return !s.networkIdentity.MacText.empty(); }

}  // namespace

// The widgets that depend on a file start hidden or disabled and come up with the first compared
// file. Qt parent ownership frees the widgets and restore_, so the class deletes nothing itself.
TfrmConfigBackup::TfrmConfigBackup(session::Engine& engine, QString folder, std::uint16_t,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window),
      engine_(engine),
      folder_(std::move(folder)),
      restore_(new ConfigRestore(engine, this)) {
    setObjectName("TfrmConfigBackup");
    setWindowTitle(kCaption);
    resize(900, 760);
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
    lblVerified_ = new QLabel(this);
    lblVerified_->setObjectName("lblVerified");
    lblVerified_->setWordWrap(true);
    lblVerified_->hide();
    outer->addWidget(lblVerified_);

    tblIdentity_ = new QTableWidget(4, 3, this);
    tblIdentity_->setObjectName("tblIdentity");
    QStringList identityHeadings;
    for (const char* h : kIdentityHeadings) identityHeadings << h;
    tblIdentity_->setHorizontalHeaderLabels(identityHeadings);
    tblIdentity_->verticalHeader()->setVisible(false);
    tblIdentity_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblIdentity_->setSelectionMode(QAbstractItemView::NoSelection);
    tblIdentity_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tblIdentity_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tblIdentity_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    const int rowHeight = tblIdentity_->fontMetrics().height() + 8;
    tblIdentity_->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Each cell gets its item now, since showIdentities() calls setText() on item(r, c) without a
    // null check.
    for (int r = 0; r < 4; ++r) {
        tblIdentity_->setItem(r, 0, new QTableWidgetItem(kIdentityRows[r]));
        tblIdentity_->setItem(r, 1, new QTableWidgetItem);
        tblIdentity_->setItem(r, 2, new QTableWidgetItem);
    }
    // Sized to show all four rows without scrolling: a font height of 16 gives rows of 24, so 96
    // plus the header and both frame edges.
    tblIdentity_->setFixedHeight(rowHeight * 4 +
                                 tblIdentity_->horizontalHeader()->sizeHint().height() +
                                 2 * tblIdentity_->frameWidth());
    tblIdentity_->hide();
    outer->addWidget(tblIdentity_);
    lblIdentityWarning_ = new QLabel(this);
    lblIdentityWarning_->setObjectName("lblIdentityWarning");
    lblIdentityWarning_->setWordWrap(true);
    lblIdentityWarning_->hide();
    outer->addWidget(lblIdentityWarning_);

    QStringList notHeld;
    for (const auto& n : instruments::configNotHeld())
        notHeld << QString::fromUtf8(n.what) + " (" + QString::fromUtf8(n.why) + ")";
    lblNotHeld_ = new QLabel(QString(kNotHeldLine).arg(notHeld.join("; ")), this);
    lblNotHeld_->setObjectName("lblNotHeld");
    lblNotHeld_->setWordWrap(true);
    outer->addWidget(lblNotHeld_);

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
    memRestore_->setMaximumHeight(90);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(new QLabel(kPanelPassword, this));
    edtLcdPassword_ = new QLineEdit(this);
    edtLcdPassword_->setObjectName("edtLcdPassword");
    edtLcdPassword_->setEchoMode(QLineEdit::Password);
    edtLcdPassword_->setMaxLength(6);
    edtLcdPassword_->setFixedWidth(edtLcdPassword_->fontMetrics().averageCharWidth() * 12);
    passwordRow->addWidget(edtLcdPassword_);
    passwordRow->addStretch(1);
    outer->addLayout(passwordRow);
    outer->addWidget(memRestore_);

    connect(btnSaveConfig_, &QPushButton::clicked, this, &TfrmConfigBackup::onSave);
    connect(btnOpenConfig_, &QPushButton::clicked, this, &TfrmConfigBackup::onOpen);
    connect(btnRestore_, &QPushButton::clicked, this, &TfrmConfigBackup::onRestore);
    connect(cbOnlyDiffers_, &QCheckBox::toggled, this, &TfrmConfigBackup::applyRowFilter);
    // Runs from inside start() too, for the first step, so it must not depend on restoreSelected()
    // having returned.
    restore_->onProgress = [this](const QString& line) {
        log(line);
        showResults();
    };
    // The compare runs again first, so that the current column and the differences reflect the
    // snapshot after the restore; the buttons come back only then.
    restore_->onFinished = [this](const QString& summary) {
        refreshCompare();
        showResults();
        btnRestore_->setEnabled(true);
        btnOpenConfig_->setEnabled(true);
        showSummary(summary);
    };
}

// A restore still under way is ended by the ConfigRestore destructor, which runs when the base
// class deletes its children and still uses the engine.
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
    // One timestamp serves both the saved-at text and the file name, so the two cannot disagree
    // across a second boundary.
    const QDateTime now = QDateTime::currentDateTime();
    const auto backup =
        instruments::captureConfig(snapshot, now.toString("yyyy-MM-dd HH:mm:ss").toStdString());
    // Serial number and time to the second keep backups from different units or moments apart; the
    // path returned is the one SaveNewFile reports, not one rebuilt from this name.
    const QString name = kFilePrefix + QString::fromStdString(backup.identity.serial) + " " +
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

// A failed open or parse returns before any member changes, so the previous comparison stays on
// screen and usable.
bool TfrmConfigBackup::openFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QString(kOpenFailed).arg(path, f.errorString());
        return false;
    }
    // A backup is a few kilobytes; anything much larger is not one.
    const QByteArray bytes = f.read(1 << 20);
    // The read stops at 1,048,576 bytes, so fromJson() sees only the beginning of a longer file.
    std::string why;
    const auto backup = instruments::fromJson(bytes.toStdString(), &why);
    if (!backup) {
        if (error) *error = QString(kOpenFailed).arg(path, QString::fromStdString(why));
        return false;
    }
    // Set before compareWith(), because showFileLine() does nothing while the name is empty.
    fileName_ = QFileInfo(path).fileName();
    compareWith(*backup);
    return true;
}

// The order matters: emptying the table makes refreshCompare() find no old ticks, refreshCompare()
// then fills rows_, and only with those can defaultRestoreKeys() choose what to tick. A running
// restore is not disturbed, as ConfigRestore works on its own copy of the file.
void TfrmConfigBackup::compareWith(const instruments::ConfigBackup& file) {
    file_ = file;
    tblCompare_->setRowCount(0);  // a new file: the old ticks mean nothing
    refreshCompare();
    const std::set<std::string> ticked = instruments::defaultRestoreKeys(file, rows_);
    for (int r = 0; r < tblCompare_->rowCount(); ++r)
        tblCompare_->item(r, kColItem)
            ->setCheckState(ticked.count(rows_[r].key) ? Qt::Checked : Qt::Unchecked);
    lblVerified_->setText(file.verified ? kVerified : kNotVerified);
    lblVerified_->setStyleSheet(file.verified ? "color: #1A6B1A;"
                                              : "color: #A01010; font-weight: bold;");
    lblVerified_->show();
    btnRestore_->setEnabled(!restore_->running());
}

// Rebuilds the rows from the current snapshot, carrying ticks over by key and not by row number,
// so a tick stays with its item even if the row order changes. Does nothing before a file is
// loaded.
void TfrmConfigBackup::refreshCompare() {
    if (!file_) return;
    // Must be read before the loop below, where setItem() deletes the old cells and their check
    // states.
    const std::set<std::string> ticked =
        tblCompare_->rowCount() ? selectedKeys() : std::set<std::string>{};
    const bool keepTicks = tblCompare_->rowCount() != 0;
    rows_ = instruments::compareConfig(*file_, instruments::captureConfig(engine_.snapshot(), ""));
    showIdentities();
    showFileLine();
    tblCompare_->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const auto& row = rows_[r];
        auto* item = new QTableWidgetItem(QString::fromStdString(row.label));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The key travels with the cell, so selectedKeys() needs no lookup in rows_.
        item->setData(Qt::UserRole, QString::fromStdString(row.key));
        item->setCheckState(keepTicks && ticked.count(row.key) ? Qt::Checked : Qt::Unchecked);
        tblCompare_->setItem(r, kColItem, item);
        for (const auto& [column, text] :
             {std::pair{kColFile, &row.fileText}, std::pair{kColCurrent, &row.currentText}}) {
            auto* cell = new QTableWidgetItem(QString::fromStdString(*text));
            cell->setToolTip(cell->text());  // long alarm lists are cut in the cell
            tblCompare_->setItem(r, column, cell);
        }
        tblCompare_->setItem(r, kColResult, new QTableWidgetItem);
        for (int c = 0; c < kColumnCount; ++c) {
            if (row.differs) tblCompare_->item(r, c)->setBackground(kDiffers);
            // The result cell takes the colour of a differing row but not the bold type.
            if (row.differs && c != kColResult) {
                QFont bold = tblCompare_->font();
                bold.setBold(true);
                tblCompare_->item(r, c)->setFont(bold);
            }
        }
    }
    // The new cells have no result text and no green, so the outcome of the last restore is put
    // back here.
    showResults();
}

// Goes through the check box so that its state and the filter agree; toggled fires only on a
// change.
void TfrmConfigBackup::setOnlyDifferences(bool on) { cbOnlyDiffers_->setChecked(on); }

// The line edit's limit of six characters applies here too: a longer text is cut to its first six.
void TfrmConfigBackup::setPanelPassword(const QString& password) {
    edtLcdPassword_->setText(password);
}

// The name and saved time fill %1 and %2, the counts %3 and %4: 3 differing rows out of 40 read as
// "3 of 40 items differ".
void TfrmConfigBackup::showFileLine() {
    if (!file_ || fileName_.isEmpty()) return;
    lblFile_->setText(QString(kFileLine)
                          .arg(fileName_, QString::fromStdString(file_->savedAt))
                          .arg(differingKeys().size())
                          .arg(rows_.size()));
}

// Needs file_ to be set; refreshCompare() checks that before calling. A unit counts as another one
// when serial, MAC or IP differs, so the same unit on a new IP address also gets the warning,
// while a firmware change alone colours nothing and gives the same-controller text.
void TfrmConfigBackup::showIdentities() {
    const instruments::ControllerIdentity& f = file_->identity;
    const instruments::ControllerIdentity here =
        instruments::captureConfig(engine_.snapshot(), "").identity;
    const std::string* files[] = {&f.serial, &f.firmware, &f.mac, &f.ip};
    const std::string* ours[] = {&here.serial, &here.firmware, &here.mac, &here.ip};
    for (int r = 0; r < 4; ++r) {
        tblIdentity_->item(r, 1)->setText(QString::fromStdString(*files[r]));
        tblIdentity_->item(r, 2)->setText(QString::fromStdString(*ours[r]));
        // The firmware may well have been updated since; the others make the unit.
        const bool differs = r != 1 && *files[r] != *ours[r];
        for (int c = 0; c < 3; ++c)
            tblIdentity_->item(r, c)->setBackground(differs ? QBrush(kIdentityDiffers) : QBrush());
    }
    tblIdentity_->show();
    const bool other = f.serial != here.serial || f.mac != here.mac || f.ip != here.ip;
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    // The six-argument arg() substitutes in a single pass, so a percent sign in one value is not
    // taken for a placeholder.
    lblIdentityWarning_->setText(
        other ? QString(kOtherController)
                    .arg(q(f.serial), q(f.mac), q(f.ip), q(here.serial), q(here.mac), q(here.ip))
              : QString(kSameController));
    lblIdentityWarning_->setStyleSheet(other ? "color: #A01010; font-weight: bold;" : "");
    lblIdentityWarning_->show();
}

// open() returns at once, where exec() would hold the caller, here the timer callback that ended
// the restore, in a nested event loop; WA_DeleteOnClose then frees the box.
void TfrmConfigBackup::showSummary(const QString& text) {
    auto* box =
        new QMessageBox(QMessageBox::Information, kSummaryCaption, text, QMessageBox::Ok, this);
    box->setObjectName("msgRestoreSummary");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// With the filter on, a matching row stays visible if it has a result: an item restored just now
// no longer differs, but its outcome must still be seen.
void TfrmConfigBackup::applyRowFilter() {
    const bool only = cbOnlyDiffers_->isChecked();
    const auto& results = restore_->results();
    for (int r = 0; r < tblCompare_->rowCount(); ++r)
        tblCompare_->setRowHidden(r, only && !rows_[r].differs && !results.count(rows_[r].key));
}

// Green replaces the difference colour only for Confirmed; other rows keep what refreshCompare()
// gave them. The filter runs last because a new result can bring a hidden row back.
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

// Reads the check boxes of hidden rows too, so an item ticked before the filter hid it is still
// restored.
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

// Empty means the key was not part of the last restore; results stay until the next start() clears
// them.
QString TfrmConfigBackup::resultOf(const std::string& key) const {
    const auto& results = restore_->results();
    const auto it = results.find(key);
    return it == results.end() ? QString() : resultText(it->second);
}

bool TfrmConfigBackup::restoreRunning() const { return restore_->running(); }

// Each refusal returns before the buttons change, with the reason in error if the caller passed
// one. The current snapshot goes into planRestore() together with the file, and the plan's own
// message is passed on when no plan can be made.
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
    auto plan = instruments::planRestore(*file_, engine_.snapshot(), keys,
                                         edtLcdPassword_->text().toStdString());
    if (!plan) return fail(QString::fromStdString(plan.error().message()));
    // A running restore was ruled out above, so false here means the plan came out with no steps
    // although keys were ticked.
    if (!restore_->start(*file_, std::move(plan.value()))) return fail(kNothingTicked);
    // Disabling after start() is not too late: finish() is reached only from the check timer, so
    // onFinished cannot have run yet and its enabling is not overwritten here.
    btnRestore_->setEnabled(false);
    btnOpenConfig_->setEnabled(false);
    showResults();
    return true;
}

// An empty path is the failure sign; a success shows only as a line in the log.
void TfrmConfigBackup::onSave() {
    QString error;
    if (saveTo(folder_, &error).isEmpty()) showApplicationError(error, this);
}

// Does not block: fileSelected comes only when a file is chosen, so cancelling changes nothing.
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
