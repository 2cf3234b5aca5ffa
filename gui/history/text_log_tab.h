#pragma once
// The main window's "Log" tab: the periodic text log of the main values.
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/history/text_log.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace mvr::gui {

class TextLogTab final : public QWidget {
    Q_OBJECT
public:
    // `sample` gives the snapshot's current texts on every Timer5 tick.
    explicit TextLogTab(std::function<mvr::history::TextLogSample()> sample,
                        QWidget* parent = nullptr);
    TextLogTab(const TextLogTab&) = delete;
    TextLogTab& operator=(const TextLogTab&) = delete;

    // Folder the text logs are saved in (the settings' export folder).
    void setLogFolder(const QString& folder) { folder_ = folder; }
    QString logFolder() const { return folder_; }
    // The PC clock for the file name; tests set a fixed one.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // btnLogo: "Log Start" / "Log Stop".
    void toggleLogging();
    bool logging() const;
    // One Timer5 tick.
    void takeSample();
    // "Save": writes the memo to a new file; the memo keeps its lines.
    bool saveTextLog();
    // "Delete".
    void deleteLog();
    // rgLogoTime item 0-7.
    void selectInterval(int index);

    const std::vector<std::string>& lines() const { return log_.lines(); }
    QString lastSavedPath() const { return lastSavedPath_; }

signals:
    void saved(const QString& path);
    void saveFailed(const QString& path, const QString& reason);

private:
    bool writeFile(bool tellSuccess);
    void showMessage(bool error, const QString& text, const QString& detail);
    void refreshMemo();
    void keepLineStartsInView();

    std::function<mvr::history::TextLogSample()> sample_;
    std::function<QDateTime()> clock_;
    QString folder_;
    QString lastSavedPath_;
    mvr::history::TextLog log_;

    QPlainTextEdit* mmLogo_ = nullptr;
    QGroupBox* rgLogoTime_ = nullptr;
    QButtonGroup* intervals_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    QPushButton* btnLogo_ = nullptr;
    QLabel* labLogFile_ = nullptr;
    QTimer* timer5_ = nullptr;
    QMessageBox* message_ = nullptr;
};

}  // namespace mvr::gui
