#pragma once
// Reading a saved history export (.xlsx or .csv) back into a table, for
// "Open File" and for tests.  Dates stored as day numbers come back as the
// grid's "2025-08-07".
#include <QString>
#include <optional>

#include "core/history/history_table.h"

namespace mvr::platform {

struct ReadResult {
    std::optional<mvr::history::HistoryTable> table;
    QString reason;  // why it could not be read
};

// Row 1 the title, row 2 the headings, rows 3.. the records.
ReadResult ReadSpreadsheet(const QString& path);
ReadResult ReadCsv(const QString& path);
ReadResult ReadXlsx(const QString& path);

// A named member of a zip file, inflated; nullopt when missing or damaged.
std::optional<QByteArray> ReadZipMember(const QByteArray& zip, const QString& name);

}  // namespace mvr::platform
