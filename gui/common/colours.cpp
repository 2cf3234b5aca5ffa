/*
 * Formats a colour as a style sheet declaration, without its alpha.
 */
#include "gui/common/colours.h"

#include <QString>

namespace mvr::gui::colours {

QString background(const QColor& c) {
    return QStringLiteral("background-color: %1;").arg(c.name());
}

}  // namespace mvr::gui::colours
