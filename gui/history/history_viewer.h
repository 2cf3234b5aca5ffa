#pragma once
// The history viewers: TfrmHistory (alarm and data log, and the UDP tool's alarm
// log) and TfrmEventHistory (event log).  A viewer shows what its transfer pushes
// and exports its grid; it never decodes a record itself.
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/history/history_table.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;

namespace mvr::platform {
struct SaveResult;
}

namespace mvr::gui {

class HistorySource;
class HistoryGridModel;
class TfrmHistList;

class HistoryViewer : public QDialog {
    Q_OBJECT
public:
    ~HistoryViewer() override;
    HistoryViewer(const HistoryViewer&) = delete;
    HistoryViewer& operator=(const HistoryViewer&) = delete;

    mvr::history::HistoryKind kind() const { return kind_; }

    // Not owned; told of New Request, Stop Request and closing.
    void setSource(HistorySource* source);
    // Folder the exports are saved in (the settings' export folder).
    void setExportFolder(const QString& folder) { exportFolder_ = folder; }
    QString exportFolder() const { return exportFolder_; }
    // The PC clock for the export file name; tests set a fixed one.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // The legend window shown by "약어 풀이 " (one for the whole run).
    void setLegend(TfrmHistList* legend) { legend_ = legend; }

    // --- pushed by the transfer --------------------------------------------
    // A transfer (re)starts: empty grid of 2001 rows, "Stop Request " enabled.
    void transferStarted();
    // The count arrived: the grid gets total + 1 rows (the heading row included).
    void setRecordCount(int total);
    // Gauge in percent and LabAlarm "전체 : " + total.
    void setProgress(int percent, int total);
    // Cells of grid row `row` (1 = first record).
    void setRecord(int row, const std::vector<std::string>& cells);
    // A record that is not the last one arrived: "Close" waits for the end
    // (or for "Stop Request ").
    void recordsArriving();
    // The last record arrived.
    void transferComplete();
    // The log holds no record: the viewer stays open and empty.
    void transferEmpty();
    // The transfer was abandoned; the rows received stay and can be saved.
    void transferStopped();

    // --- what the engineer does (the buttons call these) -------------------
    // Writes the grid to the export folder; true on success.  Tells the engineer
    // the full path, or shows "No Excel" with the path and the reason.
    bool saveFile();
    // "Save File": as saveFile(), but a log of more than kForegroundExportRows rows
    // is written on a worker thread so the window keeps answering; exported() or
    // exportFailed() tells the end.
    void startSave();
    bool saving() const { return saver_ != nullptr; }
    static constexpr std::size_t kForegroundExportRows = 5000;
    // Loads a saved export (.xlsx or .csv) into the grid.
    bool openFile(const QString& path);
    void requestStop();
    void requestNew();

    // --- read back ---------------------------------------------------------
    // Grid rows, the heading row included, as StringGrid1 counts them.
    int gridRowCount() const;
    QString cellText(int row, int column) const;  // row 0 = headings
    // Title, headings and the rows received so far.
    mvr::history::HistoryTable table() const;
    // Path of the last successful export (empty before).
    QString lastSavedPath() const { return lastSavedPath_; }
    bool transferRunning() const { return running_; }
    // A stopped transfer left fewer rows than the log holds; its export says so.
    bool partial() const { return !titleMark_.empty(); }
    // The line under the grid: how the transfer runs or ran and how far it got.
    QString transferText() const;

signals:
    void exported(const QString& path);
    void exportFailed(const QString& path, const QString& reason);

protected:
    HistoryViewer(mvr::history::HistoryKind kind, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    void writeHeadings();
    void showLegend();
    void chooseFile();
    void showMessage(int icon, const QString& text, const QString& detail);
    void setIdleButtons(bool canSave);
    void leave(bool closeButton);
    QString exportStem() const;
    void finishSave(const mvr::platform::SaveResult& result);
    void showTransfer(const QString& state);

    mvr::history::HistoryKind kind_;
    mvr::history::ViewerLayout layout_;
    HistorySource* source_ = nullptr;
    TfrmHistList* legend_ = nullptr;
    QString exportFolder_;
    std::function<QDateTime()> clock_;
    QString lastSavedPath_;
    bool running_ = false;
    bool left_ = false;
    int filledRows_ = 0;
    int total_ = 0;          // records the log holds, once the count arrived
    bool usedFast_ = false;  // the running or last transfer's mode
    std::string titleMark_;  // " (partial: 61 of 245)" or empty
    std::string fileMark_;   // " (partial 61 of 245)" or empty

    HistoryGridModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QLineEdit* edtFileName_ = nullptr;
    QPushButton* bbtFileSave_ = nullptr;
    QPushButton* bbtClose_ = nullptr;
    QPushButton* bbtReqStop_ = nullptr;
    QPushButton* bbtNewInfo_ = nullptr;
    QPushButton* bbtFileOpen_ = nullptr;
    QPushButton* bitBtn2_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QLabel* labAlarm_ = nullptr;
    QCheckBox* cbFast_ = nullptr;
    QLabel* lblTransfer_ = nullptr;
    QMessageBox* message_ = nullptr;
    QThread* saver_ = nullptr;
};

// Alarm and data log of the main tool; with HistoryKind::UdpAlarmLog the UDP tool's.
class TfrmHistory final : public HistoryViewer {
    Q_OBJECT
public:
    explicit TfrmHistory(mvr::history::HistoryKind kind = mvr::history::HistoryKind::AlarmLog,
                         QWidget* parent = nullptr);
};

class TfrmEventHistory final : public HistoryViewer {
    Q_OBJECT
public:
    explicit TfrmEventHistory(QWidget* parent = nullptr);
};

// A new viewer of the right class for the kind (not shown).
HistoryViewer* CreateHistoryViewer(mvr::history::HistoryKind kind, QWidget* parent);

}  // namespace mvr::gui
