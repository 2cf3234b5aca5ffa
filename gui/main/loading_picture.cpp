/*
 * Paints a stylised front panel with a title, a row of lamps and one line of status text, all
 * drawn afresh from three fields at each paint event. The stage is fixed at construction, while
 * the idle flag and the note can change later. Their setters only store the value and ask Qt for a
 * repaint, so several changes in one turn of the event loop can share one paint.
 */
#include "gui/main/loading_picture.h"

#include <QPainter>
#include <QPainterPath>

#include "gui/common/colours.h"
#include "gui/common/fonts.h"

namespace mvr::gui {

namespace {
const char* const kTitle = "MVR-2700";
const char* const kSubtitle = "Rectifier Monitoring Controller";
const char* const kStageText[] = {"Reading controller information ...",
                                  "Reading dry contacts and network identity ..."};
const char* const kIdleText = "Log in, then  접속  >  연결하기";
}  // namespace

LoadingPicture::LoadingPicture(int stage, QWidget* parent) : QWidget(parent), stage_(stage) {
    setObjectName(stage == 0 ? "Image4" : "Image9");
    // Clicks pass through to whatever lies beneath the picture.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LoadingPicture::setIdle(bool idle) {
    idle_ = idle;
    update();
}

void LoadingPicture::setNote(const QString& note) {
    // Callers may repeat the same note freely; only a changed text costs a repaint.
    if (note == note_) return;
    note_ = note;
    update();
}

// A note wins over the idle text, which wins over the stage text. Any stage other than 0 takes the
// second entry, so the index stays inside the array.
QString LoadingPicture::shownText() const {
    if (!note_.isEmpty()) return note_;
    return QString::fromUtf8(idle_ ? kIdleText : kStageText[stage_ == 0 ? 0 : 1]);
}

void LoadingPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline pen is 2 wide and centred on the path, so without this inset of 1 its outer half
    // would be clipped.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);

    // The controller's front panel.
    QPainterPath body;
    body.addRoundedRect(r, 10, 10);
    p.fillPath(body, QColor(0x2B, 0x3A, 0x4A));
    p.setPen(QPen(QColor(0x1A, 0x24, 0x30), 2));
    p.drawPath(body);

    const QRectF screen(r.left() + 24, r.top() + 24, r.width() - 48, r.height() * 0.55);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0F, 0x4C, 0x5C));
    p.drawRoundedRect(screen, 6, 6);

    p.setPen(colours::kWhite);
    p.setFont(verdanaFont(26, true));
    p.drawText(screen.adjusted(0, 10, 0, -screen.height() / 2), Qt::AlignCenter, kTitle);
    p.setFont(verdanaFont(11, false));
    p.setPen(QColor(0xCF, 0xE8, 0xEE));
    p.drawText(screen.adjusted(0, screen.height() / 2, 0, -10), Qt::AlignHCenter | Qt::AlignTop,
               kSubtitle);

    // Status LEDs: one lit per stage reached.
    const qreal y = screen.bottom() + 28;
    for (int i = 0; i < 3; ++i) {
        // Stage 0 lights the first lamp and stage 1 the first two; idle leaves all dark, whatever
        // the stage.
        const bool lit = !idle_ && i <= stage_;
        p.setBrush(lit ? colours::kLime : QColor(0x44, 0x55, 0x44));
        p.setPen(QPen(QColor(0x11, 0x11, 0x11), 1));
        p.drawEllipse(QPointF(r.left() + 50 + i * 34, y), 8, 8);
    }
    p.setPen(colours::kWhite);
    p.setFont(verdanaFont(10, true));
    // Two lines of room: a failed connect names the address and the reason.
    p.drawText(QRectF(r.left() + 170, y - 24, r.width() - 190, 48),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, shownText());
}

}  // namespace mvr::gui
