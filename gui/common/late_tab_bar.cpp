#include "gui/common/late_tab_bar.h"

#include <QEvent>

namespace mvr::gui {

QSize LateTabBar::tabSizeHint(int index) const {
    return measured_ ? QTabBar::tabSizeHint(index) : QSize(0, 0);
}

QSize LateTabBar::minimumTabSizeHint(int index) const {
    return measured_ ? QTabBar::minimumTabSizeHint(index) : QSize(0, 0);
}

void LateTabBar::showEvent(QShowEvent* event) {
    if (!measured_) {
        measured_ = true;
        // What a change of font does: forget the sizes and lay the tabs out anew.
        QEvent fontChange(QEvent::FontChange);
        QTabBar::changeEvent(&fontChange);
    }
    QTabBar::showEvent(event);
}

}  // namespace mvr::gui
