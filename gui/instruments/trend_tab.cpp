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
constexpr const char* kAxes = "top band: AC V   left scale: V   right scale: A and C";

const std::array<QColor, instruments::kTrendSeriesCount> kColours = {
    QColor(0x80, 0x80, 0x80), QColor(0x00, 0x55, 0xD4), QColor(0x00, 0x99, 0x44),
    QColor(0xD4, 0x6A, 0x00), QColor(0xC0, 0x00, 0x00), QColor(0x88, 0x33, 0xAA),
    QColor(0xB0, 0x30, 0x80)};
const std::array<const char*, instruments::kTrendSeriesCount> kCheckNames = {
    "cbTrendAc",    "cbTrendDc",   "cbTrendBattery", "cbTrendLoad", "cbTrendBatteryCurrent",
    "cbTrendTemp1", "cbTrendTemp2"};

// Voltages on the left axis, currents and temperatures on the right.
bool onLeftAxis(int s) {
    return s == static_cast<int>(TrendSeries::DcVoltage) ||
           s == static_cast<int>(TrendSeries::BatteryVoltage);
}

struct Range {
    double lo = 0, hi = 1;
};

Range niceRange(double lo, double hi) {
    if (lo > hi) return {0, 1};
    if (hi - lo < 1) {
        lo -= 0.5;
        hi += 0.5;
    }
    const double pad = (hi - lo) * 0.08;
    return {std::floor(lo - pad), std::ceil(hi + pad)};
}

QString durationText(qint64 ms) {
    const qint64 s = ms / 1000;
    if (s < 3600) return QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
    return QString("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QChar('0'))
        .arg(s % 60, 2, 10, QChar('0'));
}

}  // namespace

// The curves: time axis along the bottom (time since the first sample), volts
// on the left, amperes and degrees on the right.  The AC voltage, far above
// the DC values, is drawn on its own scale in the top band.
class TrendPlot final : public QWidget {
public:
    TrendPlot(const instruments::TrendStore& store, QWidget* parent)
        : QWidget(parent), store_(store) {
        setObjectName("TrendPlot");
        setMinimumSize(600, 300);
        shown_.fill(true);
    }
    void setShown(int series, bool on) {
        shown_[series] = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        const QRect full = rect().adjusted(56, 10, -56, -34);
        const int acBand = full.height() / 5;
        const QRect acArea(full.left(), full.top(), full.width(), acBand - 8);
        const QRect area(full.left(), full.top() + acBand, full.width(), full.height() - acBand);
        p.setPen(QColor(0xC0, 0xC0, 0xC0));
        p.drawRect(acArea);
        p.drawRect(area);
        const auto& samples = store_.samples();
        if (samples.empty()) {
            p.setPen(Qt::darkGray);
            p.drawText(area, Qt::AlignCenter, kNoSamples);
            return;
        }
        const qint64 t0 = samples.front().atMs;
        const qint64 span = std::max<qint64>(samples.back().atMs - t0, 1000);

        Range left{1e9, -1e9}, right{1e9, -1e9}, ac{1e9, -1e9};
        for (const auto& s : samples) {
            for (int k = 0; k < instruments::kTrendSeriesCount; ++k) {
                if (!shown_[k] || !s.values[k]) continue;
                Range& r = k == static_cast<int>(TrendSeries::AcVoltage) ? ac
                           : onLeftAxis(k)                               ? left
                                                                         : right;
                r.lo = std::min(r.lo, *s.values[k]);
                r.hi = std::max(r.hi, *s.values[k]);
            }
        }
        left = niceRange(left.lo, left.hi);
        right = niceRange(right.lo, right.hi);
        ac = niceRange(ac.lo, ac.hi);
        ac.lo = std::max(ac.lo, 0.0);  // a failed AC input reads 0, never below

        auto x = [&](qint64 t) { return area.left() + double(t - t0) / span * area.width(); };
        // Grid and axis labels.
        p.setPen(QColor(0xE4, 0xE4, 0xE4));
        for (int i = 1; i < 5; ++i) {
            const int y = area.top() + area.height() * i / 5;
            p.drawLine(area.left(), y, area.right(), y);
        }
        for (int i = 1; i < 6; ++i) {
            const int xi = area.left() + area.width() * i / 6;
            p.drawLine(xi, acArea.top(), xi, area.bottom());
        }
        p.setPen(Qt::black);
        for (int i = 0; i <= 5; ++i) {
            const int y = area.bottom() - area.height() * i / 5;
            const double lv = left.lo + (left.hi - left.lo) * i / 5;
            const double rv = right.lo + (right.hi - right.lo) * i / 5;
            p.drawText(QRect(0, y - 8, full.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(lv, 'f', 1));
            p.drawText(QRect(area.right() + 4, y - 8, 52, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(rv, 'f', 0));
        }
        p.drawText(QRect(0, acArea.top(), full.left() - 4, 16), Qt::AlignRight,
                   QString::number(ac.hi, 'f', 0));
        p.drawText(QRect(0, acArea.bottom() - 16, full.left() - 4, 16), Qt::AlignRight,
                   QString::number(ac.lo, 'f', 0));
        p.drawText(QRect(area.right() + 4, acArea.top(), 52, 16), Qt::AlignLeft, "AC V");
        for (int i = 0; i <= 6; ++i) {
            const int xi = area.left() + area.width() * i / 6;
            p.drawText(QRect(xi - 40, area.bottom() + 4, 80, 16), Qt::AlignHCenter,
                       durationText(span * i / 6));
        }
        p.drawText(QRect(area.left(), area.bottom() + 18, area.width(), 16), Qt::AlignLeft,
                   "min:s since " + QString::fromStdString(samples.front().clock));
        p.drawText(QRect(area.left(), area.bottom() + 18, area.width(), 16), Qt::AlignRight, kAxes);

        // Curves; a missing value breaks the line.
        for (int k = 0; k < instruments::kTrendSeriesCount; ++k) {
            if (!shown_[k]) continue;
            const bool isAc = k == static_cast<int>(TrendSeries::AcVoltage);
            const Range& r = isAc ? ac : onLeftAxis(k) ? left : right;
            const QRect& box = isAc ? acArea : area;
            QPainterPath path;
            bool drawing = false;
            for (const auto& s : samples) {
                if (!s.values[k]) {
                    drawing = false;
                    continue;
                }
                const double y =
                    box.bottom() - (*s.values[k] - r.lo) / (r.hi - r.lo) * box.height();
                const QPointF pt(x(s.atMs), y);
                if (drawing)
                    path.lineTo(pt);
                else
                    path.moveTo(pt);
                drawing = true;
            }
            p.setPen(QPen(kColours[k], 2));
            p.drawPath(path);
        }
    }

private:
    const instruments::TrendStore& store_;
    std::array<bool, instruments::kTrendSeriesCount> shown_{};
};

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
        cb->setChecked(true);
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
    connect(btnClear_, &QPushButton::clicked, this, [this] {
        store_.clear();
        plot_->update();
        lblInfo_->clear();
    });
}

TrendTab::~TrendTab() = default;

instruments::TrendSample TrendTab::stamped(instruments::TrendSample s) const {
    const QDateTime now = QDateTime::currentDateTime();
    s.atMs = now.toMSecsSinceEpoch();
    s.clock = now.toString("yyyy-MM-dd HH:mm:ss").toStdString();
    return s;
}

void TrendTab::addSnapshot(const device::DeviceSnapshot& snapshot) {
    addSample(stamped(instruments::sampleFromSnapshot(snapshot)));
}

void TrendTab::addStatusDatagram(std::span<const std::uint8_t> datagram) {
    if (auto s = instruments::sampleFromStatusDatagram(datagram)) addSample(stamped(*s));
}

void TrendTab::addSample(instruments::TrendSample sample) {
    if (paused()) return;
    if (!store_.add(std::move(sample))) return;
    const auto& samples = store_.samples();
    lblInfo_->setText(QString(kInfo)
                          .arg(samples.size())
                          .arg(durationText(samples.back().atMs - samples.front().atMs)));
    if (isVisible()) plot_->update();
}

void TrendTab::setPaused(bool paused) {
    if (btnPause_->isChecked() != paused) btnPause_->setChecked(paused);
    btnPause_->setText(paused ? kResume : kPause);
}

bool TrendTab::paused() const { return btnPause_->isChecked(); }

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
