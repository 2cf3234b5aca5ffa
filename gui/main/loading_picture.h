#pragma once
// The loading pictures Image4 and Image9 over the tab area: drawn, so that
// they scale with the font and need no picture files.
#include <QWidget>

namespace mvr::gui {

class LoadingPicture final : public QWidget {
    Q_OBJECT
public:
    // stage 0: first reads (Image4); stage 1: more than half read (Image9).
    LoadingPicture(int stage, QWidget* parent = nullptr);
    // Before any link: the same picture with the way to connect instead.
    void setIdle(bool idle);
    // What the link is doing, in place of the stage or idle text; empty: those.
    void setNote(const QString& note);
    // The line drawn beside the lamps.
    QString shownText() const;
    LoadingPicture(const LoadingPicture&) = delete;
    LoadingPicture& operator=(const LoadingPicture&) = delete;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int stage_;
    bool idle_ = false;
    QString note_;
};

}  // namespace mvr::gui
