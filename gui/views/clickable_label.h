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

    // A word wider than the label is broken where it must instead of running
    // out of sight (word wrap alone keeps whole words).
    void setWrapAnywhere(bool on);
    // The flags the text is drawn with, for laying it out as it is shown.
    int textFlags() const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool wrapAnywhere_ = false;
};

}  // namespace mvr::gui
