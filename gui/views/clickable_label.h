#pragma once
// A label that reports a click (the dry-contact names, the counter labels).
#include <QLabel>

namespace mvr::gui {

class ClickableLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);
    ClickableLabel(const ClickableLabel&) = delete;
    ClickableLabel& operator=(const ClickableLabel&) = delete;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace mvr::gui
