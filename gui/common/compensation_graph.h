#pragma once
// The fixed picture behind the temperature-compensation fields of both tools'
// operation dialogs: the float voltage held high below the lowest temperature,
// falling through 25 C, held low above the highest.
#include <QWidget>

namespace mvr::gui {

class CompensationGraph final : public QWidget {
public:
    CompensationGraph(const QString& objectName, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace mvr::gui
