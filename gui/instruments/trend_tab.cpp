/*
 * Collects status samples in a store and draws them as curves in stacked bands. addSnapshot() and
 * addStatusDatagram() stamp the time and hand over to addSample(), which drops samples during a
 * pause and asks for a repaint only while the tab is visible. The plot keeps no copy of the
 * samples: layout() works out ranges, ticks and label positions from the store each time, and
 * paintEvent() draws from that result. The check boxes decide which series count in the layout; an
 * export writes the store whatever they say.
 */
#include "gui/instruments/trend_tab.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "gui/common/error_box.h"
#include "platform/export/spreadsheet_writer.h"

namespace mvr::gui {
namespace {

using instruments::TrendSeries;

constexpr const char* kPause = "Pause";
constexpr const char* kResume = "Resume";
constexpr const char* kExport = "Export...";
constexpr const char* kClear = "Clear";
constexpr const char* kInfo = "%1 samples, %2";
constexpr const char* kNoSamples = "No samples yet: the curves start with the first status reply.";
constexpr const char* kExported = "Exported to %1";
constexpr const char* kExportFailed = "Could not export the trend to %1: %2";
constexpr const char* kFilePrefix = "MVR-2700 trend ";

// Distinct at a glance, also in pairs that share a band: the second series of
// a band is drawn dashed as well.
const std::array<QColor, instruments::kTrendSeriesCount> kColours = {
    QColor(0x60, 0x60, 0x60),   // AC voltage: grey
    QColor(0x00, 0x55, 0xD4),   // DC voltage: blue
    QColor(0x00, 0x99, 0x44),   // battery voltage: green
    QColor(0xD4, 0x6A, 0x00),   // load current: orange
    QColor(0x7A, 0x1F, 0xA2),   // battery current: purple
    QColor(0xC6, 0x28, 0x28),   // temperature 1: red
    QColor(0x00, 0x83, 0x8F)};  // temperature 2: teal
// Indexed by the TrendSeries number, like kColours and the check boxes, so all three must keep the
// order of the enum.
const std::array<const char*, instruments::kTrendSeriesCount> kCheckNames = {
    "cbTrendAc",    "cbTrendDc",   "cbTrendBattery", "cbTrendLoad", "cbTrendBatteryCurrent",
    "cbTrendTemp1", "cbTrendTemp2"};

// One band per unit, top to bottom; AC, far above the DC values, has its own.
struct BandInfo {
    const char* unit;
    // TrendSeries numbers. The position counts: the second entry is the dashed one.
    std::vector<int> series;
};
// The list's order is the order on screen. AcVoltage must stay first in its band, because layout()
// recognises the band by its front entry.
const std::vector<BandInfo>& trendBands() {
    static const std::vector<BandInfo> kBands = {
        {"AC V", {static_cast<int>(TrendSeries::AcVoltage)}},
        {"DC V",
         {static_cast<int>(TrendSeries::DcVoltage), static_cast<int>(TrendSeries::BatteryVoltage)}},
        {"A",
         {static_cast<int>(TrendSeries::LoadCurrent),
          static_cast<int>(TrendSeries::BatteryCurrent)}},
        {"\u00B0C",
         {static_cast<int>(TrendSeries::BatteryTemp1),
          static_cast<int>(TrendSeries::BatteryTemp2)}},
    };
    return kBands;
}

QString durationText(qint64 ms) { return ElapsedText(ms); }

QString tickText(double v, double step) {
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
    return QString::number(v, 'f', decimals);
}

}  // namespace

// Picks a step of 1, 2 or 5 times a power of ten and widens the range to whole steps. For 47.9 to
// 54.3 with maxTicks 5, raw is 1.28 and power 1, so the step is 2 and the scale runs from 46 to 56
// with six values. maxTicks limits the steps within the given range; the widening and the closing
// tick can add up to two values.
ValueTicks NiceValueTicks(double lo, double hi, int maxTicks) {
    ValueTicks t;
    // Written as a negation so that NaN, for which the comparison fails, also ends in the range 0
    // to 1.
    if (!(lo <= hi)) lo = 0, hi = 1;
    // A flat range would make raw 0, which has no logarithm, so it is opened by 1 on either side.
    if (hi - lo < 1e-9) {
        lo -= 1;
        hi += 1;
    }
    maxTicks = std::max(maxTicks, 1);
    const double raw = (hi - lo) / maxTicks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power * 10;
    // raw lies between power and ten times power, so the smallest factor that reaches it is taken.
    // The tiny allowance keeps rounding from pushing an exact fit to the next factor.
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (power * m >= raw - 1e-12) {
            step = power * m;
            break;
        }
    }
    t.step = step;
    // The 1e-9 absorbs rounding: 0.3 / 0.1 comes out just below 3, and a plain floor would start
    // the scale one step too low.
    t.lo = std::floor(lo / step + 1e-9) * step;
    t.hi = std::ceil(hi / step - 1e-9) * step;
    // hi must stay above lo, because the plot divides by their difference.
    if (t.hi <= t.lo) t.hi = t.lo + step;
    // Repeated adding gathers rounding errors; without the slack the top tick could be missed.
    for (double v = t.lo; v <= t.hi + step * 1e-6; v += step) t.values.push_back(v);
    return t;
}

// Takes the first, and so the finest, step that fits. For 95 s and maxTicks 6, steps up to 10 s
// give 9 or more, while 15 s gives 95 / 15 = 6, so the ticks stand at 0, 15 and so on to 90 s. The
// tick at 0 comes on top of maxTicks. A span too long for every step keeps the one-day step, with
// as many ticks as that takes.
TimeTicks NiceTimeTicks(std::int64_t spanMs, int maxTicks) {
    static const std::int64_t kSteps[] = {1000,    2000,    5000,     10000,    15000,    30000,
                                          60000,   120000,  300000,   600000,   900000,   1800000,
                                          3600000, 7200000, 10800000, 21600000, 43200000, 86400000};
    TimeTicks t;
    spanMs = std::max<std::int64_t>(spanMs, 1000);
    t.stepMs = kSteps[std::size(kSteps) - 1];
    for (std::int64_t s : kSteps) {
        if (spanMs / s <= maxTicks) {
            t.stepMs = s;
            break;
        }
    }
    for (std::int64_t at = 0; at <= spanMs; at += t.stepMs) t.atMs.push_back(at);
    return t;
}

// Whole seconds, the rest cut off: 65000 ms is "1:05", and from one hour on there are three parts,
// so 3725000 ms is "1:02:05".
QString ElapsedText(std::int64_t ms) {
    const qint64 s = ms / 1000;
    if (s < 3600) return QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
    return QString("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QChar('0'))
        .arg(s % 60, 2, 10, QChar('0'));
}

// The curves: time along the bottom (time since the first sample, at round
// steps), one band per unit with its own scale on the left.
class TrendPlot final : public QWidget {
public:
    TrendPlot(const instruments::TrendStore& store, QWidget* parent)
        : QWidget(parent), store_(store) {
        setObjectName("TrendPlot");
        setMinimumSize(600, 300);
        // Agrees with the check boxes, which start checked without sending a signal here.
        shown_.fill(true);
    }
    void setShown(int series, bool on) {
        shown_[series] = on;
        update();
    }

    // Computes everything that is placed on the plot without drawing it. paintEvent() and
    // plotLayout() both use it, so a caller gets the positions that are painted for the same size
    // and samples. Bands with no shown series are left out and the others share the height.
    TrendLayout layout() const {
        TrendLayout out;
        const auto& samples = store_.samples();
        // The left margin holds the value labels, the bottom one the time labels and the caption
        // under them.
        const QRect full = rect().adjusted(60, 8, -16, -36);
        std::vector<const BandInfo*> bands;
        for (const BandInfo& b : trendBands()) {
            bool any = false;
            for (int k : b.series) any = any || shown_[k];
            if (any) bands.push_back(&b);
        }
        if (bands.empty()) return out;
        constexpr int kGap = 18;  // room for the scales' end labels
        const int n = static_cast<int>(bands.size());
        // At the minimum size of 600 by 300 the inner area is 524 by 256, so four bands with three
        // gaps get (256 - 54) / 4 = 50 pixels each.
        const int height = (full.height() - kGap * (n - 1)) / n;
        for (int i = 0; i < n; ++i) {
            TrendBand band;
            band.unit = QString::fromUtf8(bands[i]->unit);
            band.area = QRect(full.left(), full.top() + i * (height + kGap), full.width(), height);
            double lo = 1e18, hi = -1e18;
            for (int k : bands[i]->series) {
                // A hidden series does not count for the range, so hiding one can rescale the rest
                // of its band.
                if (!shown_[k]) continue;
                band.series.push_back(k);
                for (const auto& s : samples) {
                    if (!s.values[k]) continue;
                    lo = std::min(lo, *s.values[k]);
                    hi = std::max(hi, *s.values[k]);
                }
            }
            // Without a single value in the band the bounds still have their start values, lo
            // above hi, and the scale falls back to 0 to 1.
            if (lo > hi) lo = 0, hi = 1;
            // A little room above and below, so that no curve runs along the frame.
            const double pad = std::max((hi - lo) * 0.04, 0.01);
            lo -= pad;
            hi += pad;
            if (bands[i]->series.front() == static_cast<int>(TrendSeries::AcVoltage))
                lo = std::max(lo, 0.0);  // a failed AC input reads 0, never below
            // About one step per 28 pixels, so a band 50 pixels high asks for 1 and a tall one for
            // no more than 5.
            band.ticks = NiceValueTicks(lo, hi, std::clamp(height / 28, 1, 5));
            for (double v : band.ticks.values) band.tickLabels << tickText(v, band.ticks.step);
            out.bands.push_back(std::move(band));
        }
        // At least one second once there is a sample, so a lone sample does not give a span of
        // zero to divide by.
        const qint64 span =
            samples.empty() ? 0
                            : std::max<qint64>(samples.back().atMs - samples.front().atMs, 1000);
        out.time = NiceTimeTicks(span, std::clamp(full.width() / 80, 2, 12));
        // Without samples the span is 0 but the ticks still reach 1000 ms, so the larger of the
        // two is used.
        const double spanShown = static_cast<double>(
            std::max<qint64>(span, out.time.atMs.empty() ? 1000 : out.time.atMs.back()));
        for (std::int64_t at : out.time.atMs) {
            out.timeLabels << ElapsedText(at);
            // With 95 s shown over 524 pixels, the tick at 30 s stands 165 pixels right of the
            // left edge.
            out.timeTickX.push_back(full.left() +
                                    static_cast<int>(std::lround(at / spanShown * full.width())));
        }
        // Kept for paintEvent(), which must scale the curves by the same span as the ticks.
        spanShownMs_ = static_cast<qint64>(spanShown);
        return out;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        // Must come before spanShownMs_ is read below, since layout() sets it.
        const TrendLayout lay = layout();
        const auto& samples = store_.samples();
        for (const TrendBand& band : lay.bands) {
            p.setPen(QColor(0xC0, 0xC0, 0xC0));
            p.drawRect(band.area);
        }
        if (lay.bands.empty()) return;
        const QRect& top = lay.bands.front().area;
        const QRect& bottom = lay.bands.back().area;
        // The empty frames are already drawn; the message is centred over all the bands together.
        if (samples.empty()) {
            p.setPen(Qt::darkGray);
            p.drawText(QRect(top.topLeft(), bottom.bottomRight()), Qt::AlignCenter, kNoSamples);
            return;
        }
        const qint64 t0 = samples.front().atMs;
        const double span = static_cast<double>(spanShownMs_);

        // Time grid through every band, labels under the lowest.
        for (std::size_t i = 0; i < lay.timeTickX.size(); ++i) {
            const int x = lay.timeTickX[i];
            p.setPen(QColor(0xE4, 0xE4, 0xE4));
            for (const TrendBand& band : lay.bands)
                p.drawLine(x, band.area.top() + 1, x, band.area.bottom() - 1);
            p.setPen(Qt::black);
            p.drawLine(x, bottom.bottom(), x, bottom.bottom() + 3);
            p.drawText(QRect(x - 40, bottom.bottom() + 4, 80, 14), Qt::AlignHCenter,
                       lay.timeLabels[static_cast<int>(i)]);
        }
        p.drawText(QRect(bottom.left(), bottom.bottom() + 19, bottom.width(), 14), Qt::AlignLeft,
                   "elapsed (min:s) since " + QString::fromStdString(samples.front().clock));

        for (const TrendBand& band : lay.bands) {
            const ValueTicks& t = band.ticks;
            // Turns a value into a pixel row, larger values higher up. On a scale of 46 to 56 in a
            // band 50 pixels high, 51 lies 25 pixels above the bottom.
            auto y = [&](double v) {
                return band.area.bottom() - (v - t.lo) / (t.hi - t.lo) * band.area.height();
            };
            for (int i = 0; i < band.tickLabels.size(); ++i) {
                const int yi = static_cast<int>(std::lround(y(t.values[i])));
                p.setPen(QColor(0xEC, 0xEC, 0xEC));
                // The first and last ticks lie on the band's frame, so only those between get a
                // grid line.
                if (i > 0 && i + 1 < band.tickLabels.size())
                    p.drawLine(band.area.left() + 1, yi, band.area.right() - 1, yi);
                p.setPen(Qt::black);
                p.drawText(QRect(0, yi - 7, band.area.left() - 5, 14),
                           Qt::AlignRight | Qt::AlignVCenter, band.tickLabels[i]);
            }
            // The band's unit in its top left corner, above the curves.
            QFont bold = font();
            bold.setBold(true);
            p.setFont(bold);
            p.setPen(QColor(0x30, 0x30, 0x30));
            p.drawText(band.area.adjusted(6, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, band.unit);
            p.setFont(font());

            // Clipped one pixel inside the frame so that the thick pen does not paint over it;
            // restore() lifts the clip before the next band.
            p.save();
            p.setClipRect(band.area.adjusted(1, 1, -1, -1));
            for (std::size_t j = 0; j < band.series.size(); ++j) {
                const int k = band.series[j];
                QPainterPath path;
                // False means that the next value starts a new piece of the line with moveTo()
                // instead of being joined to the last.
                bool drawing = false;
                for (const auto& s : samples) {
                    if (!s.values[k]) {
                        drawing = false;  // a missing value breaks the line
                        continue;
                    }
                    const QPointF pt(band.area.left() + (s.atMs - t0) / span * band.area.width(),
                                     y(*s.values[k]));
                    if (drawing)
                        path.lineTo(pt);
                    else
                        path.moveTo(pt);
                    drawing = true;
                }
                QPen pen(kColours[k], 2);
                if (seriesIndexInBand(k) == 1) pen.setStyle(Qt::DashLine);
                p.setPen(pen);
                p.drawPath(path);
            }
            p.restore();
        }
    }

private:
    // Looks in the full band table, not among the shown series, so the second series stays dashed
    // when the first is hidden. seriesDashed() applies the same rule for callers outside.
    static int seriesIndexInBand(int k) {
        for (const BandInfo& b : trendBands())
            for (std::size_t j = 0; j < b.series.size(); ++j)
                if (b.series[j] == k) return static_cast<int>(j);
        return 0;
    }

    const instruments::TrendStore& store_;
    std::array<bool, instruments::kTrendSeriesCount> shown_{};
    mutable qint64 spanShownMs_ = 1000;
};

QColor TrendTab::seriesColour(instruments::TrendSeries s) { return kColours[static_cast<int>(s)]; }
bool TrendTab::seriesDashed(instruments::TrendSeries s) {
    for (const BandInfo& b : trendBands())
        for (std::size_t j = 0; j < b.series.size(); ++j)
            if (b.series[j] == static_cast<int>(s)) return j == 1;
    return false;
}
TrendLayout TrendTab::plotLayout() const { return plot_->layout(); }
// Goes through the check box, whose toggled signal passes the change to the plot, so the two
// cannot disagree.
void TrendTab::setSeriesShown(instruments::TrendSeries s, bool shown) {
    cbSeries_[static_cast<int>(s)]->setChecked(shown);
}

TrendTab::TrendTab(QString exportFolder, QWidget* parent)
    : QWidget(parent), exportFolder_(std::move(exportFolder)) {
    setObjectName("TrendTab");
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    btnPause_ = new QPushButton(kPause, this);
    btnPause_->setObjectName("btnTrendPause");
    btnPause_->setCheckable(true);
    btnExport_ = new QPushButton(kExport, this);
    btnExport_->setObjectName("btnTrendExport");
    btnClear_ = new QPushButton(kClear, this);
    btnClear_->setObjectName("btnTrendClear");
    for (QPushButton* b : {btnPause_, btnExport_, btnClear_}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addSpacing(6);
    plot_ = new TrendPlot(store_, this);
    for (int k = 0; k < instruments::kTrendSeriesCount; ++k) {
        const auto& info = instruments::trendSeriesInfo(static_cast<TrendSeries>(k));
        auto* cb = new QCheckBox(QString("%1 %2").arg(info.shortLabel, info.unit), this);
        cb->setToolTip(info.label);
        cb->setObjectName(kCheckNames[k]);
        // Set before toggled is connected, so building the tab does not call setShown().
        cb->setChecked(true);
        // The label takes the colour of its curve, so the row of check boxes serves as the legend.
        cb->setStyleSheet(
            QString("QCheckBox { color: %1; font-weight: bold; }").arg(kColours[k].name()));
        connect(cb, &QCheckBox::toggled, this, [this, k](bool on) { plot_->setShown(k, on); });
        cbSeries_[k] = cb;
        top->addWidget(cb);
    }
    top->addStretch(1);
    outer->addLayout(top);
    outer->addWidget(plot_, 1);
    lblInfo_ = new QLabel(this);
    lblInfo_->setObjectName("lblTrendInfo");
    outer->addWidget(lblInfo_);

    connect(btnPause_, &QPushButton::toggled, this, &TrendTab::setPaused);
    connect(btnExport_, &QPushButton::clicked, this, &TrendTab::onExport);
    // The stale mark goes too, since the text it asked for belongs to the cleared samples. A pause
    // stays in force.
    connect(btnClear_, &QPushButton::clicked, this, [this] {
        store_.clear();
        plot_->update();
        lblInfo_->clear();
        infoStale_ = false;
    });
}

TrendTab::~TrendTab() = default;

// Both fields come from one reading of the clock, so the milliseconds and the text name the same
// instant.
instruments::TrendSample TrendTab::stamped(instruments::TrendSample s) const {
    const QDateTime now = clock_.now();
    s.atMs = now.toMSecsSinceEpoch();
    s.clock = now.toString("yyyy-MM-dd HH:mm:ss").toStdString();
    return s;
}

void TrendTab::addSnapshot(const device::DeviceSnapshot& snapshot) {
    addSample(stamped(instruments::sampleFromSnapshot(snapshot)));
}

// A datagram from which no sample can be read is passed over without a trace in the store.
void TrendTab::addStatusDatagram(std::span<const std::uint8_t> datagram) {
    if (auto s = instruments::sampleFromStatusDatagram(datagram)) addSample(stamped(*s));
}

// Takes the sample with the time it carries; only the two callers above stamp it. Samples arriving
// during a pause are dropped, not kept for the resume.
void TrendTab::addSample(instruments::TrendSample sample) {
    if (paused()) return;
    // A sample the store does not take changes neither the text nor the picture.
    if (!store_.add(std::move(sample))) return;
    // A hidden tab lays out its count when it is shown, not on every sample.
    if (!isVisible()) {
        infoStale_ = true;
        return;
    }
    showInfo();
    plot_->update();
}

// Replaces whatever the label holds, so the note about an export lasts until the next sample is
// shown.
void TrendTab::showInfo() {
    infoStale_ = false;
    const auto& samples = store_.samples();
    if (samples.empty()) return;
    lblInfo_->setText(QString(kInfo)
                          .arg(samples.size())
                          .arg(durationText(samples.back().atMs - samples.front().atMs)));
}

// Catches up on the count skipped while hidden. The curves need no such step, because painting
// reads the store itself.
void TrendTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (infoStale_) showInfo();
}

// Serves callers and the button alike: setChecked() comes back in here through toggled, and the
// comparison stops it from going round again.
void TrendTab::setPaused(bool paused) {
    if (btnPause_->isChecked() != paused) btnPause_->setChecked(paused);
    btnPause_->setText(paused ? kResume : kPause);
}

bool TrendTab::paused() const { return btnPause_->isChecked(); }

// Writes the store as it is, without regard to hidden series. On failure the result is empty, and
// the reason goes to error if the caller gave one.
QString TrendTab::exportTo(const QString& folder, QString* error) {
    const QString name =
        kFilePrefix + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".csv";
    const platform::SaveResult r =
        platform::SaveNewFile(folder, name, QByteArray::fromStdString(store_.csv()));
    if (!r.ok) {
        if (error) *error = QString(kExportFailed).arg(r.path, r.reason);
        return {};
    }
    return r.path;
}

void TrendTab::onExport() {
    auto* dialog = new QFileDialog(this, kExport, exportFolder_);
    dialog->setObjectName("dlgTrendFolder");
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Runs only when a folder was chosen. Samples may arrive while the chooser is open, and the
    // file then includes them. exportFolder_ moves only after a successful write, so the next
    // chooser opens there.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        QString error;
        const QString path = exportTo(folder, &error);
        if (path.isEmpty()) {
            showApplicationError(error, this);
            return;
        }
        exportFolder_ = folder;
        lblInfo_->setText(QString(kExported).arg(path));
    });
    dialog->open();
}

}  // namespace mvr::gui
