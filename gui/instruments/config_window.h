#pragma once
// TfrmConfigBackup: save the controller's configuration to a JSON file, compare
// a file with the controller (both identities side by side, file text against
// current text, differences highlighted), and restore the ticked items through
// the engine's write path, each reported confirmed or not afterwards and the
// whole in one summary box.
#include <QString>
#include <QWidget>
#include <optional>
#include <set>
#include <string>

#include "core/instruments/config_backup.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace mvr::session {
class Engine;
}

namespace mvr::gui {

class ConfigRestore;

class TfrmConfigBackup final : public QWidget {
public:
    enum Column { kColItem, kColFile, kColCurrent, kColResult, kColumnCount };

    // The engine must outlive the window.  A restore never starts a discharge
    // test, so the test start code is not needed.
    TfrmConfigBackup(session::Engine& engine, QString folder, std::uint16_t /*testStartCode*/,
                     QWidget* parent = nullptr);
    ~TfrmConfigBackup() override;
    TfrmConfigBackup(const TfrmConfigBackup&) = delete;
    TfrmConfigBackup& operator=(const TfrmConfigBackup&) = delete;

    // Saves the current configuration in a new file in `folder`; the path, or empty with `error`.
    QString saveTo(const QString& folder, QString* error = nullptr);
    // Reads a backup and compares it with the controller; false with `error` for a bad file.
    bool openFile(const QString& path, QString* error = nullptr);
    void compareWith(const instruments::ConfigBackup& file);
    // Compares the loaded file with the snapshot as it is now.
    void refreshCompare();
    // Items ticked for restore (by default the differing ones).
    std::set<std::string> selectedKeys() const;
    void setSelected(const std::string& key, bool on);
    // Starts the restore of the ticked items; false with `error` when nothing can go.
    bool restoreSelected(QString* error = nullptr);
    bool restoreRunning() const;
    QStringList differingKeys() const;
    QString resultOf(const std::string& key) const;
    QTableWidget* table() const { return tblCompare_; }
    // Hides the rows that match and were not restored.
    void setOnlyDifferences(bool on);
    // The front-panel password the control-unit record is written with.
    void setPanelPassword(const QString& password);
    QLabel* identityWarning() const { return lblIdentityWarning_; }

private:
    void onSave();
    void onOpen();
    void onRestore();
    void showResults();
    void log(const QString& line);
    void applyRowFilter();
    void showIdentities();
    void showFileLine();
    void showSummary(const QString& text);

    session::Engine& engine_;
    QString folder_;
    std::optional<instruments::ConfigBackup> file_;
    QString fileName_;
    std::vector<instruments::CompareRow> rows_;
    ConfigRestore* restore_;

    QPushButton* btnSaveConfig_;
    QPushButton* btnOpenConfig_;
    QPushButton* btnRestore_;
    QCheckBox* cbOnlyDiffers_;
    QLabel* lblFile_;
    QLabel* lblVerified_;
    QTableWidget* tblIdentity_;
    QLabel* lblIdentityWarning_;
    QLabel* lblNotHeld_;
    QLineEdit* edtLcdPassword_;
    QTableWidget* tblCompare_;
    QPlainTextEdit* memRestore_;
};

}  // namespace mvr::gui
