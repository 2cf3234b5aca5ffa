/*
 * Keeps one serial number per shown row and looks the frame up in the ring when a cell is asked
 * for. rebuild() scans the whole ring, follow() only what came after seen_, and both leave seen_
 * at the newest serial. Rows change only when the owner calls one of these or changes the kinds,
 * so a row can outlast its frame until the next follow().
 */
#include "gui/instruments/traffic_monitor_model.h"

#include <QColor>
#include <QFontDatabase>

namespace mvr::gui {

namespace {
const char* const kHeadings[] = {"Time", "Dir", "Length", "Decoding", "Bytes"};
}

TrafficTableModel::TrafficTableModel(const instruments::TrafficLog& log, QObject* parent)
    : QAbstractTableModel(parent), log_(log) {
    rebuild();
}

int TrafficTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TrafficTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// With last serial 1000 and 300 frames in the ring, 701 is held, since 701 + 300 = 1001 is above
// 1000, and 700 is not. The sum avoids a subtraction that could wrap in unsigned numbers.
bool TrafficTableModel::held(std::uint64_t serial) const {
    return log_.size() > 0 && serial + log_.size() > log_.lastSerial() &&
           serial <= log_.lastSerial();
}

// Counts on serials without gaps, so the distance from the oldest is the index: oldest 701, serial
// 705, index 4. The row's serial must be one that held() accepts.
const instruments::TrafficEntry& TrafficTableModel::entry(int row) const {
    const std::uint64_t serial = rows_[static_cast<std::size_t>(row)];
    const std::uint64_t oldest = log_.lastSerial() - log_.size() + 1;
    return log_.at(static_cast<std::size_t>(serial - oldest));
}

QString TrafficTableModel::lineText(int row) const {
    return QString::fromStdString(instruments::formatEntry(entry(row)));
}

QVariant TrafficTableModel::data(const QModelIndex& index, int role) const {
    // A row whose frame has left the ring shows empty cells until follow() removes it.
    if (!index.isValid() || index.row() >= rowCount() || !held(rows_[index.row()])) return {};
    const instruments::TrafficEntry& e = entry(index.row());
    const bool sent = e.direction == instruments::Direction::Sent;
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case Time:
                    return QString::fromStdString(e.clock);
                case Direction:
                    return sent ? QStringLiteral("TX") : QStringLiteral("RX");
                case Length:
                    return static_cast<int>(e.raw.size());
                case Decoding:
                    return QString::fromStdString(e.text);
                case Hex:
                    return QString::fromStdString(instruments::spacedHex(e.raw));
            }
            break;
        case Qt::ToolTipRole:
            // A long frame's bytes do not fit their column: the tip has them all.
            if (index.column() == Hex || index.column() == Decoding)
                return QString::fromStdString(index.column() == Hex ? instruments::spacedHex(e.raw)
                                                                    : e.text);
            break;
        case Qt::TextAlignmentRole:
            if (index.column() == Length) return int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case Qt::ForegroundRole:
            if (index.column() == Direction)
                return sent ? QColor(0x00, 0x55, 0xD4) : QColor(0x00, 0x80, 0x3C);
            if (e.kind == instruments::FrameKind::Dropped ||
                e.kind == instruments::FrameKind::Refused)
                return QColor(0xB0, 0x00, 0x00);
            break;
        case Qt::FontRole:
            if (index.column() == Hex) return QFontDatabase::systemFont(QFontDatabase::FixedFont);
            break;
    }
    return {};
}

QVariant TrafficTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(kHeadings[section]);
}

void TrafficTableModel::setKinds(unsigned kinds) {
    if (kinds == kinds_) return;
    kinds_ = kinds;
    rebuild();
}

void TrafficTableModel::rebuild() {
    beginResetModel();
    rows_.clear();
    // For an empty ring this is the last serial plus one, and the loop below does not run.
    const std::uint64_t oldest = log_.lastSerial() - log_.size() + 1;
    for (std::size_t i = 0; i < log_.size(); ++i) {
        if (kinds_ & instruments::kindBit(log_.at(i).kind)) rows_.push_back(oldest + i);
    }
    seen_ = log_.lastSerial();
    endResetModel();
}

int TrafficTableModel::follow() {
    // A clear (the ring is behind what was seen) starts again.
    if (log_.lastSerial() < seen_ || (log_.size() == 0 && !rows_.empty())) {
        // The reset replaces every former row, so all of them are reported as gone.
        const int gone = static_cast<int>(rows_.size());
        rebuild();
        return gone;
    }
    int gone = 0;
    // Serials ascend, so lost rows can only be at the front and the count stops at the first one
    // held.
    while (gone < static_cast<int>(rows_.size()) && !held(rows_[static_cast<std::size_t>(gone)]))
        ++gone;
    if (gone > 0) {
        // Row numbers are inclusive: 20 lost rows are 0 to 19.
        beginRemoveRows({}, 0, gone - 1);
        rows_.erase(rows_.begin(), rows_.begin() + gone);
        endRemoveRows();
    }
    const std::uint64_t oldest = log_.lastSerial() - log_.size() + 1;
    std::vector<std::uint64_t> added;
    // More frames may have come than the ring holds: with 1000 seen and 1501 to 2500 in the ring,
    // the scan starts at 1501, and 1001 to 1500 never become rows.
    for (std::uint64_t s = std::max(seen_ + 1, oldest); s <= log_.lastSerial(); ++s) {
        if (kinds_ & instruments::kindBit(log_.at(static_cast<std::size_t>(s - oldest)).kind))
            added.push_back(s);
    }
    seen_ = log_.lastSerial();
    // An empty insert would put the last row before the first, which beginInsertRows() does not
    // allow.
    if (!added.empty()) {
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        rows_.insert(rows_.end(), added.begin(), added.end());
        endInsertRows();
    }
    return gone;
}

}  // namespace mvr::gui
