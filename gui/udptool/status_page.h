#pragma once
// The status tab "Status Information  ": every field and lamp of the status
// reply, display only.  It shows what DecodeStatus decided and nothing else.
#include <QColor>
#include <QHash>
#include <QString>
#include <QWidget>

#include "core/udp/status.h"

class QLabel;
class QLineEdit;

namespace mvr::gui::udptool {

class StatusPage final : public QWidget {
    Q_OBJECT
public:
    explicit StatusPage(QWidget* parent = nullptr);
    StatusPage(const StatusPage&) = delete;
    StatusPage& operator=(const StatusPage&) = delete;

    void apply(const mvr::udp::StatusPage& page);
    // Values no reply has confirmed for a while are greyed.
    void setStale(bool stale);
    bool isStale() const { return stale_; }

    QString fieldText(const QString& name) const;
    QColor lampColour(const QString& name) const;

private:
    QLineEdit* field(QWidget* parent, const char* name, int width, bool centred = false);
    QWidget* lamp(QWidget* parent, const char* name);
    void setLamp(QWidget* lamp, const QColor& colour);
    void styleLamp(QWidget* lamp);

    QHash<QString, QLineEdit*> fields_;
    QHash<QString, QWidget*> lamps_;
    QLabel* acHoursLabel_ = nullptr;
    bool stale_ = false;
};

}  // namespace mvr::gui::udptool
