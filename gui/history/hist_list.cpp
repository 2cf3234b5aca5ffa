/*
 * Shows a small read-only window that explains the grids' column abbreviations. The constructor
 * fills it from a fixed table of lines, showBeside places it next to a viewer and brings it to the
 * front, and SharedHistList hands out the one window that viewers share.
 */
#include "gui/history/hist_list.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "gui/common/colours.h"
#include "gui/common/fonts.h"

namespace mvr::gui {

namespace {

const char* const kCaption = "LIST";
const char* const kLines[] = {
    "  ( 계측 List )",          "",
    " ACR(V) : AC R 입력전압",  " ACS(V) : AC S 입력전압 ",
    " ACT(V) : AC T 입력전압",  " DC(V) : DC 출력전압",
    " LC(A)  : DC 부하전류",    " BC(A)  : Battery 전류",
    " BT1(C)  : Battery 온도1", " BT2(C)  : Battery 온도2",
    " RT(C)  : Rack 온도",
};

}  // namespace

TfrmHistList::TfrmHistList(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("TfrmHistList");
    setWindowTitle(QString::fromLatin1(kCaption));
    resize(240, 260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    memo_->setFont(verdanaFont(9));
    memo_->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 color: black; }")
                             .arg(colours::background(colours::kSkyBlue)));
    QStringList lines;
    for (const char* l : kLines) lines << QString::fromUtf8(l);
    memo_->setPlainText(lines.join('\n'));
    layout->addWidget(memo_);
}

// Reads the lines back from the widget, so the result is what is really on display.
QStringList TfrmHistList::legendLines() const { return memo_->toPlainText().split('\n'); }

void TfrmHistList::showBeside(QWidget* viewer) {
    if (viewer) {
        const QRect frame = viewer->frameGeometry();
        // With the viewer's right edge at 1700 and the usable area ending at 1919, x starts as
        // 1704. A 240 wide window would pass the edge, so x becomes 1919 - 240 = 1679.
        QPoint at(frame.right() + 4, frame.top());
        if (const QScreen* screen = viewer->screen()) {
            const QRect room = screen->availableGeometry();
            // Over the viewer's right edge when the screen ends beside it.
            if (at.x() + width() > room.right())
                at.setX(std::max(room.left(), room.right() - width()));
        }
        move(at);
    }
    show();
    raise();
}

TfrmHistList* SharedHistList() {
    // QPointer turns null when the window is deleted, so the next call makes a new one and does
    // not return a dangling pointer.
    static QPointer<TfrmHistList> instance;
    if (!instance) instance = new TfrmHistList;
    return instance;
}

}  // namespace mvr::gui
