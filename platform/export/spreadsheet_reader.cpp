/*
 * Turns a saved .xlsx or .csv file back into a HistoryTable. ReadSpreadsheet picks the reader by
 * file suffix, and each reader drops its cells into a CellGrid, whose table() splits them into
 * title, headings and records. For .xlsx, ReadZipMember first takes the sheet and the shared
 * strings out of the archive; the strings must be complete before the cells are walked, because
 * cells refer to them by index. Failures come back as an empty table with a reason, and nothing is
 * kept between calls.
 */
#include "platform/export/spreadsheet_reader.h"

#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <cmath>
#include <span>

#include "core/util/byte_reader.h"

namespace mvr::platform {

namespace {

using mvr::history::HistoryTable;
using mvr::util::ByteReader;

// Far above any log; a damaged or hostile file stops here instead of filling memory.
const qint64 kMaxFileBytes = 256LL << 20;
// Checked against the size the directory declares, before any memory is taken for it.
const uLong kMaxMemberBytes = 128UL << 20;
// The last column accepted is "BL": 2 * 26 + 12 = 64.
const int kMaxColumns = 64;
const int kMaxRows = 1 << 20;

// Zip signatures as Le32 yields them: in the file each starts with the letters "PK".
const std::uint32_t kEndOfDirectory = 0x06054b50;
const std::uint32_t kDirectoryEntry = 0x02014b50;
const std::uint32_t kLocalHeader = 0x04034b50;

// Only borrows the bytes, so the array must outlive the span and must not change meanwhile.
std::span<const std::uint8_t> Span(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()),
            static_cast<std::size_t>(b.size())};
}

// Zip numbers are little-endian; ByteReader keeps every read inside the data.
std::optional<std::uint16_t> Le16(ByteReader& r) {
    const auto b = r.bytes(2);
    if (!b) return std::nullopt;
    // Low byte first: the bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>((*b)[0] | (*b)[1] << 8);
}
std::optional<std::uint32_t> Le32(ByteReader& r) {
    const auto b = r.bytes(4);
    if (!b) return std::nullopt;
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    return static_cast<std::uint32_t>((*b)[0]) | static_cast<std::uint32_t>((*b)[1]) << 8 |
           static_cast<std::uint32_t>((*b)[2]) << 16 | static_cast<std::uint32_t>((*b)[3]) << 24;
}

// Inflates in a single call into a buffer of exactly the declared size. A stream that holds more
// runs out of room and does not reach Z_STREAM_END; one that holds less fails the length
// comparison. Either way the result is nullopt, so a declared size is never exceeded.
std::optional<QByteArray> Inflate(std::span<const std::uint8_t> data, uLong expected) {
    if (expected > kMaxMemberBytes) return std::nullopt;
    QByteArray out;
    out.resize(static_cast<qsizetype>(expected));
    z_stream z{};
    // Negative window bits mean raw deflate data, which is how zip stores it, without the zlib
    // header and checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END || produced != expected) return std::nullopt;
    return out;
}

struct Cell {
    int row = 0;  // from 0
    int column = 0;
};

// Splits a reference such as "B3" into letters and digits and counts both from 0, giving row 2,
// column 1. The letters are base 26 without a zero: "AA" is 1 * 26 + 1 = 27, so column 26.
std::optional<Cell> ParseCellRef(QStringView ref) {
    int column = 0, row = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        const int letter = ref[i].toUpper().unicode() - 'A';
        // isLetter() is true for letters of any script; those outside A to Z are refused here.
        if (letter < 0 || letter > 25) return std::nullopt;
        column = column * 26 + letter + 1;
        // Tested after each letter, as the row is after each digit, so a long reference cannot
        // overflow the int.
        if (column > kMaxColumns) return std::nullopt;
    }
    // Refuses a reference without letters ("12") or without digits ("B").
    if (column == 0 || i == ref.size()) return std::nullopt;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit()) return std::nullopt;
        row = row * 10 + ref[i].digitValue();
        if (row > kMaxRows) return std::nullopt;
    }
    // Rows count from 1 in a reference; "A0" would otherwise become row -1.
    if (row == 0) return std::nullopt;
    return Cell{row - 1, column - 1};
}

// The position in the result is the index that cells use, so an empty item is pushed as well:
// skipping it would shift the texts after it. An item in several formatted runs has several t
// elements, which are joined.
std::vector<QString> SharedStrings(const QByteArray& xml) {
    std::vector<QString> strings;
    QXmlStreamReader x(xml);
    QString current;
    bool inItem = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"si") {
            inItem = true;
            current.clear();
        } else if (x.isStartElement() && x.name() == u"t" && inItem) {
            current += x.readElementText();
        } else if (x.isEndElement() && x.name() == u"si") {
            strings.push_back(current);
            inItem = false;
        }
    }
    return strings;
}

// Rewrites whole numbers without fraction or exponent: "12.0" becomes "12" and "1.2E+3" becomes
// "1200", while "12.5" stays as it was. Below 1e15 a double holds integers exactly and the cast is
// in range.
QString NumberText(const QString& v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok && std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        return QString::number(static_cast<long long>(d));
    }
    return v;
}

// Cells by row and column, rows in any order, as a sheet or a CSV file gives them.
class CellGrid {
public:
    // Grows the grid as needed, leaving gaps as empty cells; a cell set twice keeps the later
    // text. The indexes must not be negative, and the callers bound them, since the sizes come
    // straight from them.
    void set(int row, int column, QString text) {
        if (row >= static_cast<int>(rows_.size())) rows_.resize(row + 1);
        auto& cells = rows_[row];
        if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
        cells[column] = std::move(text);
    }

    // Row 0 gives the title, from its first cell only, row 1 the headings and the rest the
    // records. Rows keep their own lengths and are not padded to the headings.
    HistoryTable table() const {
        HistoryTable t;
        auto cells = [&](std::size_t r) {
            std::vector<std::string> out;
            // Lets a grid with no rows, or with a title alone, yield an empty title or empty
            // headings.
            if (r >= rows_.size()) return out;
            out.reserve(rows_[r].size());
            for (const auto& c : rows_[r]) out.push_back(c.toStdString());
            return out;
        };
        const auto titleRow = cells(0);
        if (!titleRow.empty()) t.title = titleRow[0];
        t.headings = cells(1);
        // An empty row between two records stays as an empty record, so the later ones keep their
        // place.
        for (std::size_t r = 2; r < rows_.size(); ++r) t.rows.push_back(cells(r));
        // Trailing empty rows are not records.
        while (!t.rows.empty() && t.rows.back().empty()) t.rows.pop_back();
        return t;
    }

private:
    std::vector<std::vector<QString>> rows_;
};

}  // namespace

// Goes from the end record to the central directory and walks it until a name matches byte for
// byte. Method and sizes are taken from the directory, because a local header may carry zeros
// there when the archive was streamed.
std::optional<QByteArray> ReadZipMember(const QByteArray& zip, const QString& name) {
    const auto data = Span(zip);
    // The end-of-directory record sits in the last 22 + 65535 bytes.
    if (data.size() < 22) return std::nullopt;
    std::size_t eocd = std::string::npos;
    // For 100000 bytes the search goes no lower than 100000 - 22 - 65535 = 34443.
    const std::size_t lowest = data.size() > 22 + 65535 ? data.size() - 22 - 65535 : 0;
    // The condition lowers p before the body runs, so the first position tried is size - 22 and
    // the last is lowest, with no wrap below 0. Going backwards, the signature nearest the end
    // wins.
    for (std::size_t p = data.size() - 22 + 1; p-- > lowest;) {
        ByteReader r(data.subspan(p));
        if (Le32(r) == kEndOfDirectory) {
            eocd = p;
            break;
        }
    }
    if (eocd == std::string::npos) return std::nullopt;
    // Skips the signature (4) and three 16-bit fields to reach the total number of entries.
    ByteReader end(data.subspan(eocd + 10));
    const auto entries = Le16(end);
    end.skip(4);  // directory size
    const auto directory = Le32(end);
    if (!entries || !directory || *directory >= data.size()) return std::nullopt;

    ByteReader dir(data.subspan(*directory));
    const QByteArray wanted = name.toUtf8();
    for (int i = 0; i < *entries; ++i) {
        if (Le32(dir) != kDirectoryEntry) return std::nullopt;
        dir.skip(6);  // versions, flags
        const auto method = Le16(dir);
        dir.skip(8);  // time, date, crc
        const auto packed = Le32(dir);
        const auto size = Le32(dir);
        const auto nameLength = Le16(dir);
        const auto extraLength = Le16(dir);
        const auto commentLength = Le16(dir);
        dir.skip(8);  // disk, attributes
        const auto offset = Le32(dir);
        // Must come before the lengths are dereferenced below: after a short read they are empty.
        if (!dir.ok()) return std::nullopt;
        const auto entryName = dir.bytes(*nameLength);
        dir.skip(*extraLength + *commentLength);
        if (!dir.ok() || !entryName || !method || !packed || !size || !offset) return std::nullopt;
        if (QByteArray(reinterpret_cast<const char*>(entryName->data()),
                       static_cast<qsizetype>(entryName->size())) != wanted) {
            continue;
        }
        if (*offset >= data.size()) return std::nullopt;
        ByteReader local(data.subspan(*offset));
        if (Le32(local) != kLocalHeader) return std::nullopt;
        // 4 + 22 = 26, where the local header keeps its two lengths. They are read anew because
        // the local extra field can differ in length from the directory's.
        local.skip(22);
        const auto localName = Le16(local);
        const auto localExtra = Le16(local);
        if (!localName || !localExtra || !local.skip(*localName + *localExtra)) {
            return std::nullopt;
        }
        const auto body = local.bytes(*packed);
        if (!body) return std::nullopt;
        // Method 0 is stored, so both sizes must agree; 8 is deflate. Other methods are refused.
        if (*method == 0) {
            if (*packed != *size) return std::nullopt;
            return QByteArray(reinterpret_cast<const char*>(body->data()),
                              static_cast<qsizetype>(body->size()));
        }
        if (*method == 8) return Inflate(*body, *size);
        return std::nullopt;
    }
    return std::nullopt;
}

ReadResult ReadXlsx(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {std::nullopt, f.errorString()};
    if (f.size() > kMaxFileBytes) return {std::nullopt, QStringLiteral("The file is too large")};
    const QByteArray zip = f.readAll();
    const auto sheet = ReadZipMember(zip, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (!sheet) return {std::nullopt, QStringLiteral("Not a workbook this tool can read")};
    std::vector<QString> shared;
    // Optional: a workbook with inline strings only, as libxlsxwriter's constant-memory mode
    // writes, need not have this member.
    if (const auto s = ReadZipMember(zip, QStringLiteral("xl/sharedStrings.xml"))) {
        shared = SharedStrings(*s);
    }

    CellGrid grid;
    QXmlStreamReader x(*sheet);
    while (!x.atEnd()) {
        x.readNext();
        // Row elements are passed over, since each cell is placed by its own reference.
        if (!x.isStartElement() || x.name() != u"c") continue;
        const auto attributes = x.attributes();
        const auto cell = ParseCellRef(attributes.value(QLatin1String("r")));
        const QString type = attributes.value(QLatin1String("t")).toString();
        QString value, inlineText;
        bool hasInline = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == u"c") break;
            if (x.isStartElement() && x.name() == u"v") {
                value = x.readElementText();
            } else if (x.isStartElement() && x.name() == u"t") {
                inlineText += x.readElementText();
                hasInline = true;
            }
        }
        // Tested only after the inner loop has consumed the cell, so a bad reference drops that
        // one cell and parsing goes on behind it.
        if (!cell) continue;
        QString text;
        if (type == u"s") {
            bool ok = false;
            const auto index = value.toULongLong(&ok);
            // An index out of range leaves the text empty, and the cell is then not set.
            if (ok && index < shared.size()) text = shared[index];
        } else if (type == u"inlineStr" || hasInline) {
            text = inlineText;
        } else if (type == u"str" || type == u"b" || type == u"e") {
            text = value;
        } else if (!value.isEmpty()) {
            text = NumberText(value);
            // Record dates come back from their day numbers.
            if (cell->column == mvr::history::kDateColumn && cell->row >= 2) {
                bool ok = false;
                const double serial = value.toDouble(&ok);
                // The bound keeps the cast to long in range, and the floor drops a time of day:
                // 45876.6 counts as 45876, which is 2025-08-07 in the spreadsheet numbering. If no
                // date results, the number's text stays.
                if (ok && std::isfinite(serial) && std::fabs(serial) < 1e7) {
                    if (const auto d =
                            mvr::history::DateFromSerial(static_cast<long>(std::floor(serial)))) {
                        text = QString::fromStdString(mvr::history::FormatRecordDate(*d));
                    }
                }
            }
        }
        if (!text.isEmpty()) grid.set(cell->row, cell->column, std::move(text));
    }
    // The loop also ends on malformed XML, so only this check tells a full read from a partial
    // one.
    if (x.hasError())
        return {std::nullopt, QStringLiteral("The sheet is damaged: ") + x.errorString()};
    return {grid.table(), {}};
}

// Works on bytes: commas, quotes and line breaks are ASCII and never occur inside a multi-byte
// UTF-8 character. A field is decoded once it is complete.
ReadResult ReadCsv(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {std::nullopt, f.errorString()};
    if (f.size() > kMaxFileBytes) return {std::nullopt, QStringLiteral("The file is too large")};
    QByteArray bytes = f.readAll();
    // Left in place, the mark would become part of the title.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);

    CellGrid grid;
    int row = 0, column = 0;
    QByteArray field;
    bool quoted = false, any = false;
    auto endField = [&] {
        // Empty fields and those past the limits are not stored, but the column still advances:
        // "a,,b" fills columns 0 and 2.
        if (!field.isEmpty() && row < kMaxRows && column < kMaxColumns) {
            grid.set(row, column, QString::fromUtf8(field));
        }
        field.clear();
        ++column;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        any = true;
        if (quoted) {
            if (ch == '"') {
                // A doubled quote inside quotes stands for one: "a""b" reads as a"b.
                if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            endField();
        } else if (ch == '\r' || ch == '\n') {
            // CR LF counts as one line break, so it does not add an empty row.
            if (ch == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            endField();
            ++row;
            column = 0;
            any = false;
        } else {
            field += ch;
        }
    }
    // Stores the last line when the file ends without a line break; after a line break there is
    // nothing left to store.
    if (any) endField();
    if (quoted) return {std::nullopt, QStringLiteral("The file ends inside a quoted field")};
    return {grid.table(), {}};
}

ReadResult ReadSpreadsheet(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv") return ReadCsv(path);
    if (suffix == u"xlsx") return ReadXlsx(path);
    return {std::nullopt, QStringLiteral("Only .xlsx and .csv files can be opened")};
}

}  // namespace mvr::platform
