#pragma once
// TrendTab: the "Trend" tab.  Plots AC, DC and battery voltage, load and
// battery current and both battery temperatures over the session from the
// polled values, one band with its own scale per unit (AC V, DC V, A, °C) over
// a time axis at round steps, with pause and CSV export.  Used by the main tool (from the
// snapshot) and the UDP tool's status page (from the status reply).
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <span>

#include "core/instruments/trend_store.h"
#include "gui/instruments/local_clock.h"
#include "gui/instruments/trend_tab_axes.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace mvr::device {
struct DeviceSnapshot;
}

namespace mvr::gui {

class TrendPlot;

class TrendTab final : public QWidget {
public:
    explicit TrendTab(QString exportFolder, QWidget* parent = nullptr);
    ~TrendTab() override;
    TrendTab(const TrendTab&) = delete;
    TrendTab& operator=(const TrendTab&) = delete;

    // After each decoded status block / status reply.  Samples come at most once a second.
    void addSnapshot(const device::DeviceSnapshot& snapshot);
    void addStatusDatagram(std::span<const std::uint8_t> datagram);
    // A sample with its own time (tests, replays).  Ignored while paused.
    void addSample(instruments::TrendSample sample);

    void setPaused(bool paused);
    bool paused() const;
    const instruments::TrendStore& store() const { return store_; }
    // Writes the samples as CSV to a new file in `folder`; the path, or empty with `error`.
    QString exportTo(const QString& folder, QString* error = nullptr);

    // The series' tick box.
    void setSeriesShown(instruments::TrendSeries s, bool shown);
    // What the plot draws at its present size: bands, scales, time ticks.
    TrendLayout plotLayout() const;
    static QColor seriesColour(instruments::TrendSeries s);
    // The second series of a band is dashed.
    static bool seriesDashed(instruments::TrendSeries s);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onExport();
    void showInfo();
    instruments::TrendSample stamped(instruments::TrendSample s) const;

    QString exportFolder_;
    instruments::TrendStore store_;
    TrendPlot* plot_;
    QPushButton* btnPause_;
    QPushButton* btnExport_;
    QPushButton* btnClear_;
    QLabel* lblInfo_;
    mutable LocalClock clock_;
    bool infoStale_ = false;  // samples came while the tab was hidden
    std::array<QCheckBox*, instruments::kTrendSeriesCount> cbSeries_{};
};

}  // namespace mvr::gui
