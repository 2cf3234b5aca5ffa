#pragma once
// StringGrid1's cells as a table model: row 0 of the grid is the header of the
// view, grid row r (from 1) is model row r - 1.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace mvr::gui {

class HistoryGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    HistoryGridModel(int columns, QObject* parent = nullptr);

    void setHeadings(const QStringList& headings);
    // Record rows (grid rows without the heading row); cells are kept.
    void setRecordRows(int rows);
    void clear(int rows);
    void setRecord(int gridRow, const std::vector<std::string>& cells);
    QString cell(int gridRow, int column) const;
    // Rows 1 .. last filled row, each padded to the column count.
    std::vector<std::vector<std::string>> filledRows() const;
    int filledRowCount() const { return lastFilled_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int columns_;
    int rows_ = 0;
    int lastFilled_ = 0;
    QStringList headings_;
    std::vector<std::vector<QString>> cells_;  // only rows that were filled
};

}  // namespace mvr::gui
