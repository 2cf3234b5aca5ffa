/*
 * Shows five contacts as rows of two stacked lamps and a name. showContacts picks the lamp to
 * show, fits a changed name into its label and then ends the stale look. setStale only greys the
 * names and disables the lamps, leaving what they show in place; to mark new data as stale it must
 * therefore be called after showContacts.
 */
#include "gui/views/dry_contact_group.h"

#include <QLabel>

#include "gui/common/widget_updates.h"
#include "gui/views/clickable_label.h"
#include "gui/views/pictures.h"

namespace mvr::gui {

namespace {
constexpr const char* kTitle = "Dry Contact Alarm";
constexpr int kFirstRowTop = 22;
// Names are 31 high, so 2 pixels separate the rows; the fifth starts at 22 + 4 * 33 = 154 and ends
// at 185, inside the group's height of 193.
constexpr int kRowPitch = 33;
constexpr int kNameHeight = 31;  // two lines of the name

// The largest font, from the group's own down, that shows the whole name in
// the label's room: wrapped at blanks when that fits, else anywhere.
struct NameFit {
    QFont font;
    bool wrapAnywhere = false;
};

// Whole words come before size: from a base of 9 points it tries 9, 8 and 7 with words kept, and
// only then 9, 8 and 7 with words broken. If nothing fits, or the base has no point size of at
// least 7, the result is 7 points with breaks anywhere, and the text may be cut off.
NameFit fitName(const QFont& base, const QString& name, const QSize& room) {
    for (const bool anywhere : {false, true}) {
        const int flags =
            Qt::TextWordWrap | Qt::AlignLeft | (anywhere ? int(Qt::TextWrapAnywhere) : 0);
        QFont f = base;
        for (int points = base.pointSize(); points >= 7; --points) {
            f.setPointSize(points);
            // The room only tells the layout where to wrap. The result may exceed it, in width
            // through a long unbroken word or in height through too many lines, so both are
            // compared.
            const QRect need = QFontMetrics(f).boundingRect(QRect(QPoint(0, 0), room), flags, name);
            if (need.width() <= room.width() && need.height() <= room.height())
                return {f, anywhere};
        }
    }
    QFont f = base;
    f.setPointSize(7);
    return {f, true};
}
}  // namespace

DryContactGroup::DryContactGroup(QWidget* parent) : QGroupBox(kTitle, parent) {
    setObjectName("FlatGroupBoxDry");
    setFixedSize(kWidth, kHeight);
    QFont f("Verdana", 9);
    f.setBold(true);
    setFont(f);
    const QPixmap normal = SvgPixmap("lamp_normal.svg", QSize(18, 18));
    const QPixmap alarm = SvgPixmap("lamp_alarm.svg", QSize(18, 18));
    for (int k = 0; k < 5; ++k) {
        const int top = kFirstRowTop + k * kRowPitch;
        // Centres the 18 pixel lamp on the name: (31 - 18) / 2 gives 6, so the first lamp sits at
        // 28.
        const int y = top + (kNameHeight - 18) / 2;
        normal_[k] = new QLabel(this);
        normal_[k]->setObjectName(QString("ImDry%1Nor").arg(k + 1));
        normal_[k]->setGeometry(12, y, 18, 18);
        normal_[k]->setPixmap(normal);
        alarm_[k] = new QLabel(this);
        alarm_[k]->setObjectName(QString("ImDry%1Arm").arg(k + 1));
        alarm_[k]->setGeometry(12, y, 18, 18);
        alarm_[k]->setPixmap(alarm);
        alarm_[k]->hide();
        labels_[k] = new ClickableLabel(QString("Dry Contact #%1").arg(k + 1), this);
        labels_[k]->setObjectName(QString("Lable_Contact%1").arg(k + 1));
        labels_[k]->setGeometry(36, top, kWidth - 40, kNameHeight);
        labels_[k]->setWordWrap(true);
        labels_[k]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        connect(labels_[k], &ClickableLabel::clicked, this, [this, k] { emit contactClicked(k); });
    }
}

void DryContactGroup::showContacts(const std::array<device::DryContactLamp, 5>& lamps) {
    for (int k = 0; k < 5; ++k) {
        const device::DryContactLamp& lamp = lamps[k];
        labels_[k]->setVisible(lamp.used);
        normal_[k]->setVisible(lamp.normalLampVisible());
        alarm_[k]->setVisible(lamp.alarmLampVisible());
        // Names run to 27 characters: the whole name, on two lines when it needs them.
        const QString name = QString::fromStdString(lamp.name);
        // Measuring is done only for a new name. It starts from the group's font, not the label's,
        // so a short name after a long one gets the full size back.
        if (labels_[k]->text() != name) {
            const NameFit fit = fitName(font(), name, labels_[k]->contentsRect().size());
            labels_[k]->setFont(fit.font);
            labels_[k]->setWrapAnywhere(fit.wrapAnywhere);
            labels_[k]->setText(name);
        }
        setToolTipIfChanged(labels_[k], name);
    }
    setStale(false);
}

// The lamps are disabled because a disabled QLabel draws its pixmap greyed. The name labels are
// only recoloured and stay enabled, so they still report clicks.
void DryContactGroup::setStale(bool stale) {
    for (ClickableLabel* label : labels_) {
        setPaletteColourIfChanged(label, QPalette::WindowText,
                                  stale ? QColor(0x9a, 0x9a, 0x9a) : QColor(Qt::black));
    }
    for (int k = 0; k < 5; ++k) {
        normal_[k]->setEnabled(!stale);
        alarm_[k]->setEnabled(!stale);
    }
}

}  // namespace mvr::gui
