#pragma once
// The status tab "Status Information  ": every field and lamp of the status
// reply, display only.  It shows what DecodeStatus decided and nothing else.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QString>
#include <QStyle>
#include <QWidget>
#include <vector>

#include "core/udp/status.h"
#include "gui/common/backdrop.h"

class QLabel;

namespace mvr::gui::udptool {

// A field of the page.  A line edit's rounded frame leaves its corners to
// whatever lies behind it, so each new value would repaint the group box
// behind the field as well (its frame, and its title shaped again).  This one
// paints what lies behind it itself (`Backdrop`: the page and the group boxes
// under it, taken once), and is opaque: a new value repaints the field alone, with the same pixels.
class StatusField final : public QLineEdit {
public:
    explicit StatusField(QWidget* parent);
    // What it paints behind itself, once it has been painted.
    QImage backdrop() const { return behind_.picture().toImage(); }
    // True while the line edit paints over the framed picture: its style
    // leaves the frame out then.
    bool framePainted() const { return framePainted_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The backdrop with the frame drawn over it, and what that depends on.
    struct Frame {
        QStyle::State state;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        bool operator==(const Frame&) const = default;
    };
    Frame currentFrame() const;

    mvr::gui::Backdrop behind_;
    QPixmap framed_;
    qint64 framedOver_ = 0;  // the backdrop picture framed_ was drawn over
    Frame frameKey_;
    bool framePainted_ = false;
};

class StatusPage final : public QWidget {
    Q_OBJECT
public:
    explicit StatusPage(QWidget* parent = nullptr);
    StatusPage(const StatusPage&) = delete;
    StatusPage& operator=(const StatusPage&) = delete;

    void apply(const mvr::udp::StatusPage& page);
    // Values no reply has confirmed for a while are greyed.
    void setStale(bool stale);
    bool isStale() const { return stale_; }

    QString fieldText(const QString& name) const;
    QColor lampColour(const QString& name) const;

private:
    QLineEdit* field(QWidget* parent, const char* name, int width, bool centred = false);
    QWidget* lamp(QWidget* parent, const char* name);
    void setLamp(QWidget* lamp, const QColor& colour);
    void styleLamp(QWidget* lamp);

    QHash<QString, QLineEdit*> fields_;
    QHash<QString, QWidget*> lamps_;
    // What the last reply said: most of a reply is the same as the one
    // before, and only what differs is turned into text for the widgets.
    decltype(mvr::udp::StatusPage::texts) shownTexts_;
    decltype(mvr::udp::StatusPage::lamps) shownLamps_;
    QLabel* acHoursLabel_ = nullptr;
    bool stale_ = false;
};

}  // namespace mvr::gui::udptool
