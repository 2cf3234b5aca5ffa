#pragma once
// Image1: the 25x25 hot spot without a picture at the window's top right corner
// that shows or hides the BQL counters.  The main window enables it by level.
#include <QWidget>

namespace mvr::gui {

class CountHotSpot final : public QWidget {
    Q_OBJECT
public:
    explicit CountHotSpot(QWidget* parent = nullptr);
    CountHotSpot(const CountHotSpot&) = delete;
    CountHotSpot& operator=(const CountHotSpot&) = delete;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace mvr::gui
