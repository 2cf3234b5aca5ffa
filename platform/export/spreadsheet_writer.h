#pragma once
// Writing history tables to .xlsx (libxlsxwriter) or .csv, and text logs, so that
// nothing already saved is replaced and nothing half-written is left under the
// final name: each file is written to a temporary name in the target folder and
// renamed to the first free name ("name.xlsx", "name (2).xlsx", ...).
#include <QByteArray>
#include <QString>

#include "core/history/history_table.h"

namespace mvr::platform {

struct SaveResult {
    bool ok = false;
    QString path;    // the file written, or the one that could not be written
    QString reason;  // why it failed (empty on success)
};

enum class SpreadsheetFormat { Xlsx, Csv };

class SpreadsheetWriter {
public:
    // `stem` is the file name without extension ("MVR-2700 Alarm Log(142530)").
    // Sheet: A1 the title, row 2 the headings, one row per record from row 3,
    // column B real dates shown "yyyy/mm/dd", widths fitted to the contents.
    static SaveResult write(const mvr::history::HistoryTable& table, const QString& folder,
                            const QString& stem,
                            SpreadsheetFormat format = SpreadsheetFormat::Xlsx);
    static SaveResult writeXlsx(const mvr::history::HistoryTable& table, const QString& folder,
                                const QString& stem);
    // UTF-8, the same rows and columns as the sheet; fields quoted when needed.
    static SaveResult writeCsv(const mvr::history::HistoryTable& table, const QString& folder,
                               const QString& stem);
    static QByteArray csvBytes(const mvr::history::HistoryTable& table);
};

// Any file under the same rules (the text log): `fileName` includes the extension.
SaveResult SaveNewFile(const QString& folder, const QString& fileName, const QByteArray& bytes);

}  // namespace mvr::platform
