#pragma once
// TfrmTrafficMonitor: the non-modal traffic monitor of both tools.  Every frame
// of the tap with its time, direction, decoding and bytes; pause, filter by
// kind, clear, save to a text file, and the link statistics beside it.
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

#include "core/instruments/frame_decoder.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace mvr::gui {

class TrafficTap;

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
    QString shownText() const;

private:
    void rebuild();
    void appendNew();
    void onSave();
    void onClear();
    unsigned kindMask() const;

    TrafficTap& tap_;
    QString saveFolder_;
    QString savedNote_;
    int observer_ = 0;
    bool dirty_ = false;
    std::uint64_t shownSerial_ = 0;

    QPushButton* btnPause_;
    QPushButton* btnClear_;
    QPushButton* btnSave_;
    std::array<QCheckBox*, instruments::kFrameKindCount> cbKinds_{};
    QPlainTextEdit* memTraffic_;
    QLabel* lblStats_;
    QLabel* lblStatus_;
    QTimer* tmrRefresh_;
};

}  // namespace mvr::gui
