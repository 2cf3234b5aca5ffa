#pragma once
// TfrmHistList: the legend of the history grids' column abbreviations, shown
// beside a viewer without being modal.  One instance serves the whole run.
#include <QWidget>

class QPlainTextEdit;

namespace mvr::gui {

class TfrmHistList final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHistList(QWidget* parent = nullptr);
    TfrmHistList(const TfrmHistList&) = delete;
    TfrmHistList& operator=(const TfrmHistList&) = delete;

    // Shows the legend to the right of `viewer` (or where it fits on the screen).
    void showBeside(QWidget* viewer);
    QStringList legendLines() const;

private:
    QPlainTextEdit* memo_ = nullptr;
};

// The run's one legend window, created on first use (parentless, never modal).
TfrmHistList* SharedHistList();

}  // namespace mvr::gui
