#include "gui/views/dry_contact_group.h"

#include <QLabel>

#include "gui/views/clickable_label.h"
#include "gui/views/pictures.h"

namespace mvr::gui {

namespace {
constexpr const char* kTitle = "Dry Contact Alarm";
}

DryContactGroup::DryContactGroup(QWidget* parent) : QGroupBox(kTitle, parent) {
    setObjectName("FlatGroupBoxDry");
    setFixedSize(kWidth, kHeight);
    QFont f("Verdana", 9);
    f.setBold(true);
    setFont(f);
    const QPixmap normal = SvgPixmap("lamp_normal.svg", QSize(18, 18));
    const QPixmap alarm = SvgPixmap("lamp_alarm.svg", QSize(18, 18));
    for (int k = 0; k < 5; ++k) {
        const int y = 28 + k * 32;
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
        labels_[k]->setGeometry(38, y, kWidth - 44, 18);
        connect(labels_[k], &ClickableLabel::clicked, this, [this, k] { emit contactClicked(k); });
    }
}

void DryContactGroup::showContacts(const std::array<device::DryContactLamp, 5>& lamps) {
    for (int k = 0; k < 5; ++k) {
        const device::DryContactLamp& lamp = lamps[k];
        labels_[k]->setVisible(lamp.used);
        normal_[k]->setVisible(lamp.normalLampVisible());
        alarm_[k]->setVisible(lamp.alarmLampVisible());
        // Names run to 27 characters; the row shows what fits, the tip the rest.
        const QString name = QString::fromStdString(lamp.name);
        labels_[k]->setText(
            labels_[k]->fontMetrics().elidedText(name, Qt::ElideRight, labels_[k]->width()));
        labels_[k]->setToolTip(name);
    }
    setStale(false);
}

void DryContactGroup::setStale(bool stale) {
    for (ClickableLabel* label : labels_) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, stale ? QColor(0x9a, 0x9a, 0x9a) : QColor(Qt::black));
        label->setPalette(p);
    }
    for (int k = 0; k < 5; ++k) {
        normal_[k]->setEnabled(!stale);
        alarm_[k]->setEnabled(!stale);
    }
}

}  // namespace mvr::gui
