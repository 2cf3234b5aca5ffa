#pragma once
// TreeViewM (alarm tree) and TreeViewM1 (alarm list): tree views that show an
// AlarmNode tree with the two image-list icons and the colours of each level
// and state.
#include <QIcon>
#include <QTreeWidget>
#include <array>
#include <functional>

#include "core/device/display/alarm_views.h"

namespace mvr::gui {

class AlarmTreeView final : public QTreeWidget {
    Q_OBJECT
public:
    // colour: the text colour of a node at a level (0 root).
    AlarmTreeView(const char* name, QSize size,
                  std::function<device::AlarmTextColour(int level)> colour,
                  QWidget* parent = nullptr);
    AlarmTreeView(const AlarmTreeView&) = delete;
    AlarmTreeView& operator=(const AlarmTreeView&) = delete;

    // Replaces everything with `root` and expands it.
    void showTree(const device::AlarmNode& root);
    void setColourRule(std::function<device::AlarmTextColour(int level)> colour);
    void setStale(bool stale);

private:
    void addNode(QTreeWidgetItem* parent, const device::AlarmNode& node, int level);
    const QIcon& icon(device::AlarmIcon which);
    void recolour();

    std::function<device::AlarmTextColour(int level)> colour_;
    bool stale_ = false;
    std::array<QIcon, 2> icons_;  // normal, alarm: drawn from their pictures on first use
};

QColor ToQColor(device::AlarmTextColour colour);

}  // namespace mvr::gui
