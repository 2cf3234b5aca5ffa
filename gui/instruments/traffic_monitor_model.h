#pragma once
// The traffic monitor's table over the tap's ring: one row per frame of the
// kinds shown, columns time, direction, length, decoding and bytes.  Rows are
// serial numbers into the ring, so thousands of frames cost a few bytes each
// and a cell's text is made only when the view paints it.
#include <QAbstractTableModel>
#include <cstdint>
#include <deque>

#include "core/instruments/traffic_log.h"

namespace mvr::gui {

class TrafficTableModel final : public QAbstractTableModel {
public:
    enum Column { Time, Direction, Length, Decoding, Hex, ColumnCount };

    explicit TrafficTableModel(const instruments::TrafficLog& log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Kinds whose bit (1 << kind) is set are shown; a change rebuilds the rows.
    void setKinds(unsigned kinds);
    unsigned kinds() const { return kinds_; }
    // Rows for frames the ring no longer holds go, rows for new ones come.
    // Returns how many rows went from the top.
    int follow();
    // Starts again from the ring as it is (after a clear).
    void rebuild();

    const instruments::TrafficEntry& entry(int row) const;
    // The line a row is copied and saved as (time, arrow, decoding, hex).
    QString lineText(int row) const;

private:
    bool held(std::uint64_t serial) const;

    const instruments::TrafficLog& log_;
    unsigned kinds_ = ~0u;
    std::deque<std::uint64_t> rows_;  // serials, oldest first
    std::uint64_t seen_ = 0;          // newest serial looked at
};

}  // namespace mvr::gui
