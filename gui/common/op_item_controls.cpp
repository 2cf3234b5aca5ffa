/*
 * Builds the controls for an operating item from its table entry, fills them from register values
 * and reads them back as unconverted text. The item's kind decides which pointers are set; the
 * others stay null, and loading and reading go by that.
 */
#include "gui/common/op_item_controls.h"

#include <QCheckBox>
#include <QComboBox>

#include "gui/common/spin_field.h"
#include "gui/common/text.h"

namespace mvr::gui {

namespace {
// Drops the field name's leading lower-case letters: with prefix "ck", a field "edLimit" gives
// "ckLimit". The start time has three fields, so its name is fixed.
QString tickName(const QString& prefix, const forms::OpItemInfo& spec) {
    if (spec.kind == forms::FieldKind::StartTime) return prefix + "PeriodicDischargeStart";
    const QString field = QString::fromLatin1(spec.field);
    int i = 0;
    while (i < field.size() && field[i].isLower()) ++i;
    return prefix + field.mid(i);
}
}  // namespace

OpItemControls makeOpItemControls(forms::OpItem item, const QString& tickPrefix, QWidget* parent) {
    const forms::OpItemInfo& spec = forms::opItemInfo(item);
    OpItemControls c;
    c.item = item;
    c.tick = new QCheckBox(u(spec.caption), parent);
    c.tick->setObjectName(tickName(tickPrefix, spec));
    switch (spec.kind) {
        case forms::FieldKind::List:
            c.list = new QComboBox(parent);
            c.list->setObjectName(QString::fromLatin1(spec.field));
            for (const char* entry : spec.entries) c.list->addItem(u(entry));
            // Adding the first entry selects it; this leaves the list blank until a value is
            // loaded.
            c.list->setCurrentIndex(-1);
            break;
        case forms::FieldKind::Spin:
            c.spin = new SpinField(QString::fromLatin1(spec.field), spec.minimum, spec.maximum,
                                   spec.step, spec.decimals, parent);
            break;
        case forms::FieldKind::StartTime: {
            // Same order as kStartTimeParts, which may have no more than these three entries.
            SpinField** parts[] = {&c.spin, &c.day, &c.hour};
            for (std::size_t i = 0; i < forms::kStartTimeParts.size(); ++i) {
                const auto& p = forms::kStartTimeParts[i];
                *parts[i] = new SpinField(QString::fromLatin1(p.field), p.minimum, p.maximum,
                                          spec.step, spec.decimals, parent);
            }
            break;
        }
    }
    return c;
}

void loadOpItem(OpItemControls& c, std::uint16_t value, bool tcpDialog) {
    const forms::OpDisplay d = forms::displayOpRegister(c.item, value, tcpDialog);
    if (c.list) {
        c.list->setCurrentIndex(d.index);
    } else if (c.spin && d.whole) {
        // A whole number is clamped into the field's range, whereas text is shown as it is.
        c.spin->loadWhole(*d.whole);
    } else if (c.spin) {
        c.spin->loadText(u(d.text));
    }
}

void loadStartTime(OpItemControls& c, std::uint16_t month, std::uint16_t day, std::uint16_t hour) {
    if (!c.spin || !c.day || !c.hour) return;
    // The maximum goes first because loadWhole() clamps: day 31 loaded under an earlier maximum of
    // 30 would become 30.
    c.day->setMaximum(forms::startDayMaximum(month));
    c.spin->loadWhole(month);
    c.day->loadWhole(day);
    c.hour->loadWhole(hour);
}

// Members without a matching control keep their defaults.
forms::OpField readOpItem(const OpItemControls& c) {
    forms::OpField f;
    f.ticked = c.tick && c.tick->isChecked();
    if (c.list) f.index = c.list->currentIndex();
    if (c.spin) f.text = c.spin->fieldText();
    if (c.day) f.text2 = c.day->fieldText();
    if (c.hour) f.text3 = c.hour->fieldText();
    return f;
}

}  // namespace mvr::gui
