#include "gui/views/alarm_tree_view.h"

#include <QHeaderView>
#include <QScrollBar>

#include "gui/views/pictures.h"

namespace mvr::gui {

namespace {
constexpr int kLevelRole = Qt::UserRole + 1;
}

QColor ToQColor(device::AlarmTextColour colour) {
    switch (colour) {
        case device::AlarmTextColour::Maroon:
            return QColor(0x80, 0x00, 0x00);
        case device::AlarmTextColour::Blue:
            return QColor(0x00, 0x00, 0xff);
        case device::AlarmTextColour::Red:
            return QColor(0xff, 0x00, 0x00);
        case device::AlarmTextColour::Black:
            break;
    }
    return QColor(Qt::black);
}

AlarmTreeView::AlarmTreeView(const char* name, QSize size,
                             std::function<device::AlarmTextColour(int level)> colour,
                             QWidget* parent)
    : QTreeWidget(parent), colour_(std::move(colour)) {
    setObjectName(name);
    setFixedSize(size);
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
    QFont f("Verdana", 9);
    f.setBold(true);
    setFont(f);
}

void AlarmTreeView::showTree(const device::AlarmNode& root) {
    const int scroll = verticalScrollBar()->value();
    clear();
    addNode(nullptr, root, 0);
    expandAll();
    recolour();
    // Laid out now rather than on the next turn of the event loop, so that a
    // picture taken right after a rebuild shows the nodes.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(scroll);
}

void AlarmTreeView::setColourRule(std::function<device::AlarmTextColour(int level)> colour) {
    colour_ = std::move(colour);
    recolour();
}

void AlarmTreeView::setStale(bool stale) {
    // Every item is coloured by the rule and this state already.
    if (stale == stale_) return;
    stale_ = stale;
    recolour();
}

void AlarmTreeView::addNode(QTreeWidgetItem* parent, const device::AlarmNode& node, int level) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, QString::fromStdString(node.text));
    // The selected icon is the same picture: there is only one per item here.
    item->setIcon(0, icon(node.icon));
    item->setData(0, kLevelRole, level);
    for (const device::AlarmNode& child : node.children) addNode(item, child, level + 1);
}

const QIcon& AlarmTreeView::icon(device::AlarmIcon which) {
    // Rendered from the SVG once per view, not for every node of every rebuild.
    QIcon& icon = icons_[which == device::AlarmIcon::Alarm ? 1 : 0];
    if (icon.isNull()) icon = AlarmIconPicture(static_cast<int>(which));
    return icon;
}

void AlarmTreeView::recolour() {
    QTreeWidgetItemIterator it(this);
    for (; *it; ++it) {
        const int level = (*it)->data(0, kLevelRole).toInt();
        (*it)->setForeground(0, stale_ ? QColor(0x9a, 0x9a, 0x9a) : ToQColor(colour_(level)));
    }
}

}  // namespace mvr::gui
