/*
 * Keeps a log's cells as text behind a table view. The rows announced and the rows stored are
 * counted apart, so the grid can have its full height while records are still arriving, and a row
 * without a record reads as blank. Callers count grid rows with the heading as row 0, Qt counts
 * model rows from the first record, and the methods here convert between the two.
 */
#include "gui/history/history_grid_model.h"

#include <algorithm>

namespace mvr::gui {

HistoryGridModel::HistoryGridModel(int columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns) {}

void HistoryGridModel::setHeadings(const QStringList& headings) {
    headings_ = headings;
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

// Grows or shrinks at the end, with a negative count taken as 0. Going from 10 to 500 rows
// announces model rows 10 to 499 as inserted.
void HistoryGridModel::setRecordRows(int rows) {
    rows = std::max(rows, 0);
    if (rows == rows_) return;
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        // The store may be shorter than the row count, so it is cut only when it is longer;
        // growing is left to setRecord.
        if (cells_.size() > static_cast<std::size_t>(rows)) cells_.resize(rows);
        lastFilled_ = std::min(lastFilled_, rows);
        endRemoveRows();
    }
}

// Drops the cells and the filled count; headings and columns stay.
void HistoryGridModel::clear(int rows) {
    beginResetModel();
    cells_.clear();
    lastFilled_ = 0;
    rows_ = std::max(rows, 0);
    endResetModel();
}

void HistoryGridModel::setRecord(int gridRow, const std::vector<std::string>& cells) {
    if (gridRow < 1) return;
    // A record beyond the rows announced still has a place to go.
    if (gridRow > rows_) setRecordRows(gridRow);
    const auto index = static_cast<std::size_t>(gridRow - 1);
    // Records may come out of order: row 5 put into an empty store makes five entries, and the
    // first four stay empty vectors that cell() shows as blank.
    if (cells_.size() <= index) cells_.resize(index + 1);
    auto& row = cells_[index];
    // A stored row has exactly columns_ cells: a short record ends in blanks and surplus cells are
    // dropped. cell() relies on this when it indexes the row.
    row.assign(columns_, QString());
    for (int c = 0; c < columns_ && c < static_cast<int>(cells.size()); ++c) {
        row[c] = QString::fromStdString(cells[c]);
    }
    lastFilled_ = std::max(lastFilled_, gridRow);
    emit dataChanged(this->index(gridRow - 1, 0), this->index(gridRow - 1, columns_ - 1));
}

QString HistoryGridModel::cell(int gridRow, int column) const {
    if (column < 0 || column >= columns_) return {};
    if (gridRow == 0) return column < headings_.size() ? headings_[column] : QString();
    // For a negative row this wraps to a huge number, which is harmless because the next line
    // tests gridRow first.
    const auto index = static_cast<std::size_t>(gridRow - 1);
    if (gridRow < 1 || index >= cells_.size() || cells_[index].empty()) return {};
    return cells_[index][column];
}

// Going through cell() turns gaps into blank rows, so a record keeps its position in the result.
std::vector<std::vector<std::string>> HistoryGridModel::filledRows() const {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(lastFilled_);
    for (int r = 1; r <= lastFilled_; ++r) {
        std::vector<std::string> row(columns_);
        for (int c = 0; c < columns_; ++c) row[c] = cell(r, c).toStdString();
        rows.push_back(std::move(row));
    }
    return rows;
}

// A table has no children, so a valid parent must give 0.
int HistoryGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int HistoryGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant HistoryGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return cell(index.row() + 1, index.column());
    if (role == Qt::TextAlignmentRole) {
        // Texts read from the left (the alarm text, the event words); short values sit centred.
        const int c = index.column();
        // The column count tells the layouts apart: with 8 columns, 4 to 6 are left aligned,
        // otherwise column 10 alone.
        const bool wide = columns_ == 8 ? (c >= 4 && c <= 6) : c == 10;
        return QVariant::fromValue(Qt::AlignVCenter | (wide ? Qt::AlignLeft : Qt::AlignHCenter));
    }
    return {};
}

QVariant HistoryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return section < headings_.size() ? headings_[section] : QString();
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace mvr::gui
