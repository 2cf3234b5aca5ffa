#pragma once
// MainPanel: the plant diagram (AC source, rectifier, DC bus, load, battery),
// the four flow lines of eleven frames each, the measured values, the charge mode, the
// battery group FlatGroupBox3, the BQL counters Count_GroupBox and the
// alarm-test banner.  It shows a StatusDisplay and a set of FlowFrames.
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <array>

#include "core/device/display/flow_animation.h"
#include "core/device/display/status_display.h"
#include "gui/common/backdrop.h"

class QGroupBox;
class QPainter;

namespace mvr::gui {

class ClickableLabel;

// A flow line: dashes along a track, shifted by the frame number (1-11), so
// that frames 1, 2, 3 ... move them in the direction of power flow (right, or
// down for the battery line).  The line's state and its picture; FlowLayer
// paints it.
class FlowLine final : public QObject {
    Q_OBJECT
public:
    // `place`: where the line lies in its FlowLayer's parent.
    FlowLine(QRect place, Qt::Orientation orientation, QColor colour, QObject* parent);
    FlowLine(const FlowLine&) = delete;
    FlowLine& operator=(const FlowLine&) = delete;
    QRect geometry() const { return place_; }
    int frame() const { return frame_; }
    // Each returns whether the line looks different now.
    bool setFrame(int frame);
    bool setStale(bool stale);
    // A line that carries no power is drawn dimmed.
    bool setLive(bool live, QColor colour);
    // Fills the line's place (in the painter's coordinates) and nothing else.
    void paint(QPainter& painter, qreal ratio);

private:
    QRect place_;
    Qt::Orientation orientation_;
    int frame_ = 1;
    QColor colour_;
    bool stale_ = false;
    bool live_ = true;
    QPixmap strip_;  // the dashes, drawn once per colour and size
    QColor stripColour_;
};

// The four flow lines (Image_AC, Image_Rect, Image_Sys, Image_Batt, later
// ones over earlier ones) in one widget shaped to them: an animation step is
// one paint of the lines that moved, done at once, instead of a paint per
// line on a later turn of the event loop.  Nothing is shown or hidden.
class FlowLayer final : public QWidget {
    Q_OBJECT
public:
    struct Place {
        const char* name;
        QRect place;  // in the parent
        Qt::Orientation orientation;
        QColor colour;
    };
    FlowLayer(const std::array<Place, 4>& places, QWidget* parent);
    FlowLayer(const FlowLayer&) = delete;
    FlowLayer& operator=(const FlowLayer&) = delete;

    FlowLine* line(std::size_t index) const { return lines_[index]; }
    // The animation step: the lines that moved are painted before this returns.
    void setFrames(const std::array<int, 4>& frames);
    void setStale(bool stale);
    void setLive(std::size_t index, bool live, QColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect local(const FlowLine* line) const { return line->geometry().translated(-pos()); }

    std::array<FlowLine*, 4> lines_{};
};

// A label over a widget that shows through it (a group box's frame): it
// paints what lies behind its text itself (`Backdrop`), so it is opaque and a
// new text repaints the label alone.
class BackdropLabel final : public QLabel {
    Q_OBJECT
public:
    BackdropLabel(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Backdrop behind_;
};

class PlantDiagram final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 553;
    static constexpr int kHeight = 293;

    explicit PlantDiagram(QWidget* parent = nullptr);
    PlantDiagram(const PlantDiagram&) = delete;
    PlantDiagram& operator=(const PlantDiagram&) = delete;

    void showStatus(const device::StatusDisplay& display);
    void showFlow(const device::FlowFrames& frames);
    void setStale(bool stale);
    void toggleCountGroup();

    QGroupBox* countGroup() const { return countGroup_; }

signals:
    void acCountClicked();  // Label_AcCnt
    void opCountClicked();  // Label_OpCnt

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // `room` > 0: a value label of that fixed width at (x, y); 0: a label
    // the size of its fixed text.
    QLabel* addLabel(const char* name, const QString& text, QWidget* parent, int x, int y,
                     int room);
    static void placeValueLabel(QLabel* label, int x, int y, int room);
    QLabel* addPicture(const char* name, const QString& file, QRect place);
    void showLiveLines(const device::StatusDisplay& display);

    bool stale_ = false;  // as the labels show it
    FlowLayer* flowLines_ = nullptr;
    QLabel* battCharging_ = nullptr;
    QLabel* battDischarging_ = nullptr;
    QLabel* acLabel_ = nullptr;
    QLabel* dcvLabel_ = nullptr;
    QLabel* dcaLabel_ = nullptr;
    QLabel* battLabel_ = nullptr;
    QLabel* bt1Label_ = nullptr;
    QLabel* bt2Label_ = nullptr;
    QLabel* rtLabel_ = nullptr;
    QLabel* chModeLabel_ = nullptr;
    QLabel* setVLabel_ = nullptr;
    QLabel* daLabel_ = nullptr;
    QLabel* alarmTest_ = nullptr;
    QLabel* staleNotice_ = nullptr;
    QGroupBox* batteryGroup_ = nullptr;
    QGroupBox* countGroup_ = nullptr;
    QLabel* dchCount_ = nullptr;
    ClickableLabel* acCount_ = nullptr;
    ClickableLabel* opCount_ = nullptr;
};

}  // namespace mvr::gui
