#pragma once
// TfrmTrafficMonitor: the non-modal traffic monitor of both tools.  Every frame
// of the tap in a table (time, direction, length, decoding, bytes); pause,
// filter by kind, clear, copy and save as text, and the link statistics beside
// it.  The table follows new frames only while it is scrolled to the end.
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

#include "core/instruments/frame_decoder.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace mvr::gui {

class TrafficTap;
class TrafficTableModel;

class TfrmTrafficMonitor final : public QWidget {
public:
    // The tap must outlive the window.  `saveFolder` is where "Save" proposes to write.
    TfrmTrafficMonitor(TrafficTap& tap, QString saveFolder, QWidget* parent = nullptr);
    ~TfrmTrafficMonitor() override;
    TfrmTrafficMonitor(const TfrmTrafficMonitor&) = delete;
    TfrmTrafficMonitor& operator=(const TfrmTrafficMonitor&) = delete;

    void setPaused(bool paused);
    bool paused() const;
    void setKindShown(instruments::FrameKind kind, bool shown);
    // Writes the shown lines to a new file in `folder` (never over an existing
    // one); returns the path written, or an empty text with `error` set.
    QString saveTo(const QString& folder, QString* error = nullptr);
    // Brings the view and the statistics up to date now instead of at the next refresh.
    void refresh();
    // The shown rows as the lines they are copied and saved as.
    QString shownText() const;
    // The selected rows as text lines, as "Copy" puts them on the clipboard.
    QString selectedText() const;
    void copySelection();
    QTableView* table() const { return tblTraffic_; }

private:
    void rebuild();
    void onSave();
    void onClear();
    unsigned kindMask() const;

    TrafficTap& tap_;
    QString saveFolder_;
    QString savedNote_;
    int observer_ = 0;
    bool dirty_ = false;

    QPushButton* btnPause_;
    QPushButton* btnClear_;
    QPushButton* btnSave_;
    QPushButton* btnCopy_;
    std::array<QCheckBox*, instruments::kFrameKindCount> cbKinds_{};
    TrafficTableModel* model_;
    QTableView* tblTraffic_;
    QLabel* lblStats_;
    QLabel* lblStatus_;
    QTimer* tmrRefresh_;
};

}  // namespace mvr::gui
