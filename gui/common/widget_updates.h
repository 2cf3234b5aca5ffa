#pragma once
// Setters for what the polls refresh: each touches the widget only when the
// value moves.  A label's new text is shaped, laid out and repainted; a style
// sheet, even the same one, polishes the widget again; a tool tip sends an
// event.  Most values of a poll are the same as the poll before.
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace mvr::gui {

inline void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

// A line edit shows the start of a text longer than itself.
inline void setTextIfChanged(QLineEdit* edit, const QString& text) {
    if (edit->text() == text) return;
    edit->setText(text);
    edit->setCursorPosition(0);
}

inline void setStyleSheetIfChanged(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

inline void setToolTipIfChanged(QWidget* widget, const QString& tip) {
    if (widget->toolTip() != tip) widget->setToolTip(tip);
}

// The colour of `role` in every colour group, as QPalette::setColor(role, colour) sets it.
inline void setPaletteColourIfChanged(QWidget* widget, QPalette::ColorRole role,
                                      const QColor& colour) {
    QPalette p = widget->palette();
    bool same = true;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        same = same && p.isBrushSet(group, role) && p.color(group, role) == colour;
    if (same) return;
    p.setColor(role, colour);
    widget->setPalette(p);
}

}  // namespace mvr::gui
