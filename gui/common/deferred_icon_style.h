#pragma once
// The application's own style, unchanged, except that the icon of a menu
// bar's extension button (shown only when the menus do not fit) is read when
// it is first drawn instead of when the menu bar is made: reading it by file
// name has Qt load every image-format plugin to ask about the file, some
// libraries and 4 M instructions before the main window can show.
#include <QProxyStyle>

namespace mvr::gui {

class DeferredIconStyle final : public QProxyStyle {
public:
    // Over `base` (the style the application chose), which it takes.
    explicit DeferredIconStyle(QStyle* base);
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace mvr::gui
