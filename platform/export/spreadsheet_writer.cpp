/*
 * Saves a history table as .xlsx or .csv under a name that is not taken yet. Both formats are
 * first written to a hidden temporary file in the target folder, which Publish then renames to the
 * first free numbered name, so a half-written file does not appear under a final name. Later
 * failures remove the temporary file. CSV is built as one exactly sized buffer and goes through
 * SaveNewFile; .xlsx is streamed row by row through libxlsxwriter, which is loaded on first use.
 */
#include "platform/export/spreadsheet_writer.h"

#include <dlfcn.h>
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/history/history_table.h"

namespace mvr::platform {

namespace {

using mvr::history::HistoryTable;

const char* const kDateFormat = "yyyy/mm/dd";
// Enough for any number of exports in one second; past it something else is wrong.
const int kMaxNumberedNames = 9999;

// The path names the file that was meant, so that a message can mention it although nothing was
// saved.
SaveResult Failure(const QString& path, const QString& reason) { return {false, path, reason}; }

// libxlsxwriter, and libcrypto and minizip behind it, are opened with the first
// .xlsx export rather than at every start of the tools: loading them costs a
// start several milliseconds, and most runs never export.
struct XlsxLibrary {
    // decltype takes the signature from the library's header without calling or linking the
    // function, so the pointers follow the header when it changes.
    decltype(&workbook_new_opt) workbookNew = nullptr;
    decltype(&workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&workbook_add_format) addFormat = nullptr;
    decltype(&format_set_num_format) setNumFormat = nullptr;
    decltype(&worksheet_set_column) setColumn = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_datetime) writeDatetime = nullptr;
    decltype(&workbook_close) close = nullptr;
    decltype(&lxw_strerror) errorText = nullptr;
    QString problem;  // why it cannot be used; empty when it can
};

// Loaded once, on the first call. The outcome is kept either way: after a failed load, later
// exports report the same problem until the program restarts. The handle is not closed, because
// the pointers stay in use. Callers must see an empty problem before using any of them.
const XlsxLibrary& Xlsx() {
    static const XlsxLibrary library = [] {
        XlsxLibrary l;
        // RTLD_NOW resolves the library's functions here, so a missing one shows up as a load
        // error and not in the middle of an export.
        void* handle = dlopen(MVR_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            l.problem = QStringLiteral("The spreadsheet library could not be loaded: %1")
                            .arg(QString::fromLocal8Bit(dlerror()));
            return l;
        }
        auto find = [&](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            // Keeps the first missing name only; a single one makes the whole library unusable.
            if (!function && l.problem.isEmpty())
                l.problem =
                    QStringLiteral("The spreadsheet library %1 has no %2")
                        .arg(QString::fromLatin1(MVR_XLSXWRITER_SONAME), QString::fromLatin1(name));
        };
        find(l.workbookNew, "workbook_new_opt");
        find(l.addWorksheet, "workbook_add_worksheet");
        find(l.addFormat, "workbook_add_format");
        find(l.setNumFormat, "format_set_num_format");
        find(l.setColumn, "worksheet_set_column");
        find(l.writeString, "worksheet_write_string");
        find(l.writeDatetime, "worksheet_write_datetime");
        find(l.close, "workbook_close");
        find(l.errorText, "lxw_strerror");
        return l;
    }();
    return library;
}

// An empty result means the folder can be tried. Write permission is not tested here; lacking it
// shows when the temporary file is created.
QString FolderProblem(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty()) return QStringLiteral("No export folder is set");
    if (!info.exists()) return QStringLiteral("The folder does not exist");
    if (!info.isDir()) return QStringLiteral("The path is not a folder");
    return {};
}

// A fresh hidden file beside the final one, so that the rename stays in one file system.
bool CreateTemporary(const QString& folder, const QString& extension, QString* path,
                     QString* reason) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The random part is padded to eight hex digits, giving for example
        // ".mvr-partial-4711-00ab12cd.xlsx".
        const QString name =
            QStringLiteral(".mvr-partial-%1-%2.%3")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                .arg(extension);
        QFile f(QDir(folder).filePath(name));
        // NewOnly fails on an existing file, so another export's temporary file is not truncated.
        // The empty file stays behind when f goes out of scope and reserves the name for the
        // writer.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            *path = f.fileName();
            return true;
        }
        // Only a name clash is worth another random name; a missing permission or a full disk
        // would fail again.
        if (f.exists()) continue;
        *reason = f.errorString();
        return false;
    }
    *reason = QStringLiteral("No temporary file could be created");
    return false;
}

// Renames the finished temporary file to the first name not taken yet.
SaveResult Publish(const QString& temporary, const QString& folder, const QString& stem,
                   const QString& extension) {
    const QDir dir(folder);
    QString candidate;
    // Numbers are tried from 1 on each export, so a gap left by a deleted file is filled again.
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        candidate = dir.filePath(QString::fromStdString(
            mvr::history::NumberedFileName(stem.toStdString(), extension.toStdString(), n)));
        if (QFileInfo::exists(candidate)) continue;
        QFile f(temporary);
        // QFile::rename never replaces an existing file, so a name taken meanwhile is skipped.
        if (f.rename(candidate)) return {true, QFileInfo(candidate).absoluteFilePath(), {}};
        // The name was free a moment ago; if it exists now, another program took it and the next
        // number is tried. Otherwise the failure is real, and the temporary file goes.
        if (QFileInfo::exists(candidate)) continue;
        const QString reason = f.errorString();
        QFile::remove(temporary);
        return Failure(candidate, reason);
    }
    QFile::remove(temporary);
    return Failure(candidate, QStringLiteral("Too many files of this name"));
}

// Used for the path in failure messages. It reserves nothing: Publish searches again, and the
// saved file may get another number.
QString FirstFreeName(const QString& folder, const QString& stem, const QString& extension) {
    const QDir dir(folder);
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const QString p = dir.filePath(QString::fromStdString(
            mvr::history::NumberedFileName(stem.toStdString(), extension.toStdString(), n)));
        if (!QFileInfo::exists(p)) return p;
    }
    return dir.filePath(stem + "." + extension);
}

// The file's bytes are sized first and then written in place: a table of
// thousands of rows would otherwise make and copy a QByteArray for every cell.
// A cell with a comma, a quote or a line break is quoted, its quotes doubled.
std::size_t CsvFieldSize(const std::string& cell) {
    std::size_t quotes = 0;
    bool quoted = false;
    for (const char ch : cell) {
        if (ch == '"') ++quotes;
        if (ch == '"' || ch == ',' || ch == '\n' || ch == '\r') quoted = true;
    }
    // For a"b that is 3 + 1 + 2 = 6, the length of "a""b" with its outer quotes.
    return cell.size() + quotes + (quoted ? 2 : 0);
}

std::size_t CsvLineSize(const std::vector<std::string>& cells) {
    // Two bytes for CR LF and one comma fewer than cells. The test for empty keeps the unsigned
    // subtraction from wrapping.
    std::size_t n = 2 + (cells.empty() ? 0 : cells.size() - 1);
    for (const std::string& cell : cells) n += CsvFieldSize(cell);
    return n;
}

// Writes one line and returns the position behind it. There are no bounds checks: the room must be
// what CsvLineSize gave, so the quoting rules here and in CsvFieldSize have to change together.
char* PutCsvLine(char* out, const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c) *out++ = ',';
        const std::string& cell = cells[c];
        // Quoting adds at least two bytes, so equal sizes mean the cell can go out as it is.
        if (CsvFieldSize(cell) == cell.size()) {
            out = std::copy(cell.begin(), cell.end(), out);
            continue;
        }
        *out++ = '"';
        for (const char ch : cell) {
            if (ch == '"') *out++ = '"';
            *out++ = ch;
        }
        *out++ = '"';
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// `systemError`: errno as the failing call left it (a full disk shows up as
// a zip or file error of the library, the system says why).
QString XlsxReason(lxw_error error, int systemError) {
    QString reason = QString::fromUtf8(Xlsx().errorText(error));
    if (systemError != 0) {
        reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(strerror(systemError)));
    }
    return reason;
}

}  // namespace

SaveResult SpreadsheetWriter::write(const HistoryTable& table, const QString& folder,
                                    const QString& stem, SpreadsheetFormat format) {
    return format == SpreadsheetFormat::Csv ? writeCsv(table, folder, stem)
                                            : writeXlsx(table, folder, stem);
}

SaveResult SpreadsheetWriter::writeXlsx(const HistoryTable& table, const QString& folder,
                                        const QString& stem) {
    // Worked out before the checks because each failure below reports this name.
    const QString intended = FirstFreeName(folder, stem, QStringLiteral("xlsx"));
    if (const QString problem = FolderProblem(folder); !problem.isEmpty()) {
        return Failure(intended, problem);
    }
    const XlsxLibrary& xlsx = Xlsx();
    if (!xlsx.problem.isEmpty()) return Failure(intended, xlsx.problem);
    QString temporary, reason;
    if (!CreateTemporary(folder, QStringLiteral("xlsx"), &temporary, &reason)) {
        return Failure(intended, reason);
    }

    // Rows go out one by one, so a large log does not sit in memory twice.
    lxw_workbook_options options{};
    // In this mode the library writes a row out once a later one begins, so cells must be written
    // in row order: title, headings, then records.
    options.constant_memory = LXW_TRUE;
    // The options hold only a pointer into this array, so it needs a name and must live until the
    // workbook is closed. The library's own temporary files then go to the export folder too.
    const QByteArray tmpdir = QFile::encodeName(folder);
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    const QByteArray fileName = QFile::encodeName(temporary);
    lxw_workbook* book = xlsx.workbookNew(fileName.constData(), &options);
    if (!book) {
        QFile::remove(temporary);
        return Failure(intended, QStringLiteral("The workbook could not be started"));
    }
    lxw_worksheet* sheet = xlsx.addWorksheet(book, nullptr);
    lxw_format* dateFormat = xlsx.addFormat(book);
    xlsx.setNumFormat(dateFormat, kDateFormat);

    const auto widths = mvr::history::FittedColumnWidths(table);
    for (std::size_t c = 0; c < widths.size(); ++c) {
        xlsx.setColumn(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c],
                       nullptr);
    }

    lxw_error error = LXW_NO_ERROR;
    int systemError = 0;
    errno = 0;
    auto writeText = [&](lxw_row_t r, std::size_t c, const std::string& text) {
        // An empty cell is left out of the sheet, and after an error the call does nothing.
        if (text.empty() || error != LXW_NO_ERROR) return;
        error = xlsx.writeString(sheet, r, static_cast<lxw_col_t>(c), text.c_str(), nullptr);
    };
    writeText(0, 0, table.title);
    for (std::size_t c = 0; c < table.headings.size(); ++c) writeText(1, c, table.headings[c]);
    for (std::size_t i = 0; i < table.rows.size() && error == LXW_NO_ERROR; ++i) {
        // The title and the headings take sheet rows 0 and 1, so record 0 goes to row 2, where
        // ReadXlsx expects it.
        const auto r = static_cast<lxw_row_t>(i + 2);
        const auto& row = table.rows[i];
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c == static_cast<std::size_t>(mvr::history::kDateColumn)) {
                // A date that parses is stored as a day number with a date format, so a
                // spreadsheet can sort and calculate with it. Anything else in this column falls
                // through to text.
                if (const auto d = mvr::history::ParseRecordDate(row[c])) {
                    lxw_datetime dt{d->year, d->month, d->day, 0, 0, 0.0};
                    error =
                        xlsx.writeDatetime(sheet, r, static_cast<lxw_col_t>(c), &dt, dateFormat);
                    continue;
                }
            }
            // Cells stay text as the grid shows them ("001", "220 V", "14:25:30").
            writeText(r, c, row[c]);
        }
    }
    // Saved before the close, which makes system calls of its own and would overwrite errno.
    if (error != LXW_NO_ERROR) systemError = errno;
    errno = 0;
    // Needed after an error as well, because it frees the workbook. It also packs the zip file, so
    // a full disk may show only here.
    const lxw_error closed = xlsx.close(book);
    // An earlier error outranks the one from closing, which is often just its consequence.
    if (error == LXW_NO_ERROR) {
        error = closed;
        systemError = errno;
    }
    if (error != LXW_NO_ERROR) {
        QFile::remove(temporary);
        return Failure(intended, XlsxReason(error, systemError));
    }
    return Publish(temporary, folder, stem, QStringLiteral("xlsx"));
}

QByteArray SpreadsheetWriter::csvBytes(const HistoryTable& table) {
    // The byte-order mark lets spreadsheet programs read the Korean texts as UTF-8.
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    const std::vector<std::string> title{table.title};
    // Must match to the byte what is written below, as the buffer starts uninitialised. The - 1
    // drops the literal's closing zero, so the mark counts 3. A title "T" and headings "A" and "B"
    // without records make 3 + 3 + 5 = 11.
    std::size_t size = sizeof kBom - 1 + CsvLineSize(title) + CsvLineSize(table.headings);
    for (const auto& row : table.rows) size += CsvLineSize(row);
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    char* out = std::copy(kBom, kBom + sizeof kBom - 1, bytes.data());
    out = PutCsvLine(out, title);
    out = PutCsvLine(out, table.headings);
    for (const auto& row : table.rows) out = PutCsvLine(out, row);
    return bytes;
}

SaveResult SpreadsheetWriter::writeCsv(const HistoryTable& table, const QString& folder,
                                       const QString& stem) {
    return SaveNewFile(folder, stem + QStringLiteral(".csv"), csvBytes(table));
}

SaveResult SaveNewFile(const QString& folder, const QString& fileName, const QByteArray& bytes) {
    const QFileInfo name(fileName);
    // Only the last dot splits the name: "log.2025.csv" has the stem "log.2025" and the extension
    // "csv", so a number is put in by NumberedFileName and not in the middle of the stem.
    const QString stem = name.completeBaseName();
    const QString extension = name.suffix();
    const QString intended = FirstFreeName(folder, stem, extension);
    if (const QString problem = FolderProblem(folder); !problem.isEmpty()) {
        return Failure(intended, problem);
    }
    QString temporary, reason;
    if (!CreateTemporary(folder, extension, &temporary, &reason)) {
        return Failure(intended, reason);
    }
    QFile f(temporary);
    // A short write counts as a failure, and flush() pushes Qt's buffer to the system so that a
    // full disk shows before the rename.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
        !f.flush()) {
        // Taken before close(), which may reset the text.
        reason = f.errorString();
        f.close();
        QFile::remove(temporary);
        return Failure(intended, reason);
    }
    f.close();
    // Closing can still report an error, so the file is published only after this check.
    if (f.error() != QFileDevice::NoError) {
        reason = f.errorString();
        QFile::remove(temporary);
        return Failure(intended, reason);
    }
    return Publish(temporary, folder, stem, extension);
}

}  // namespace mvr::platform
