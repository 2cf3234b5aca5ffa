#pragma once
// A tab bar that measures its captions only once it is first shown.  A tab
// widget that stays hidden for a while (the main window's pages until the
// first status block) would otherwise measure them as each tab is added,
// loading the captions' face long before anything shows them.  From its
// first show on it is a plain QTabBar: same sizes, same pixels.
#include <QTabBar>
#include <QTabWidget>

namespace mvr::gui {

class LateTabBar final : public QTabBar {
public:
    explicit LateTabBar(QWidget* parent = nullptr) : QTabBar(parent) {}

    bool measured() const { return measured_; }

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void showEvent(QShowEvent* event) override;

private:
    bool measured_ = false;
};

// A tab widget with a LateTabBar.
class LateTabWidget final : public QTabWidget {
public:
    explicit LateTabWidget(QWidget* parent = nullptr) : QTabWidget(parent) {
        // As the tab widget sets up its own bar: the pane draws the base line.
        auto* bar = new LateTabBar(this);
        bar->setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
        bar->setDrawBase(false);
        setTabBar(bar);
    }
};

}  // namespace mvr::gui
