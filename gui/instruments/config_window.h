#pragma once
// TfrmConfigBackup: save the controller's configuration to a JSON file, compare
// a file with the controller (file value against current value, differences
// highlighted), and restore the ticked differing items through the engine's
// write path, each reported confirmed or not afterwards.
#include <QString>
#include <QWidget>
#include <optional>
#include <set>
#include <string>

#include "core/instruments/config_backup.h"

class QCheckBox;
class QLabel;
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

    // The engine must outlive the window.
    TfrmConfigBackup(session::Engine& engine, QString folder, std::uint16_t testStartCode,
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

private:
    void onSave();
    void onOpen();
    void onRestore();
    void showResults();
    void log(const QString& line);
    void applyRowFilter();

    session::Engine& engine_;
    QString folder_;
    std::uint16_t testStartCode_;
    std::optional<instruments::ConfigBackup> file_;
    std::vector<instruments::CompareRow> rows_;
    ConfigRestore* restore_;

    QPushButton* btnSaveConfig_;
    QPushButton* btnOpenConfig_;
    QPushButton* btnRestore_;
    QCheckBox* cbOnlyDiffers_;
    QLabel* lblFile_;
    QTableWidget* tblCompare_;
    QPlainTextEdit* memRestore_;
};

}  // namespace mvr::gui
