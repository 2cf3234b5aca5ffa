#pragma once
// After a login with a password that is still the default: said once, in the
// status bar, with the command that changes it.  No box: the login itself goes
// on as always.  The notice has a label of its own at the bar's right end:
// QStatusBar::showMessage would hide the bar's other widgets (the link state,
// and in the UDP tool its buttons) for as long as it shows.
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace mvr::gui {

inline constexpr int kPasswordNoticeMs = 20000;
inline constexpr const char* kPasswordNoticeName = "PasswordNotice";

inline void showPasswordNotice(QStatusBar* bar, const std::optional<QString>& notice) {
    if (!bar || !notice) return;
    auto* label = bar->findChild<QLabel*>(QLatin1String(kPasswordNoticeName));
    if (!label) {
        label = new QLabel(bar);
        label->setObjectName(QLatin1String(kPasswordNoticeName));
        bar->addPermanentWidget(label);
    }
    // At most three fifths of the bar, so that the bar's own texts keep some
    // room; the whole text stays in the tooltip.
    const QFontMetrics metrics(label->font());
    const int room = std::max(240, bar->width() * 3 / 5);
    const int width = std::min(metrics.horizontalAdvance(*notice) + 8, room);
    label->setFixedWidth(width);
    label->setText(metrics.elidedText(*notice, Qt::ElideRight, width - 8));
    label->setToolTip(*notice);
    label->show();
    auto* expiry = label->findChild<QTimer*>();
    if (!expiry) {
        expiry = new QTimer(label);
        expiry->setSingleShot(true);
        QObject::connect(expiry, &QTimer::timeout, label, &QObject::deleteLater);
    }
    expiry->start(kPasswordNoticeMs);
}

// Takes the notice away before its time, when the bar's own texts need the
// room (a link starting); true when there was one to take.
inline bool dismissPasswordNotice(QStatusBar* bar) {
    auto* label = bar ? bar->findChild<QLabel*>(QLatin1String(kPasswordNoticeName)) : nullptr;
    if (!label) return false;
    delete label;
    return true;
}

// The whole notice while its label is shown, or an empty text when none is.
inline QString shownPasswordNotice(const QStatusBar* bar) {
    const auto* label = bar ? bar->findChild<QLabel*>(QLatin1String(kPasswordNoticeName)) : nullptr;
    return label && label->isVisible() ? label->toolTip() : QString();
}

}  // namespace mvr::gui
