// The traffic monitor's table as the engineer sees it, fed from a tap with
// frames built here: which cells show, that the decoding stays in view beside
// a long frame, that the view holds still while scrolled back and follows the
// end otherwise, and what Copy puts on the clipboard.
#include "gui/instruments/traffic_monitor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include "core/instruments/traffic_log.h"
#include "core/link/frames.h"
#include "gui/instruments/traffic_tap.h"
#include "tests/support_qt/sim_process.h"

namespace mvr::gui {
namespace {

using link::Bytes;

// The controller's answer to a status poll: 127 registers, CRC at the end.
Bytes statusReply() {
    Bytes frame = {0x01, 0x04, 0xFE};
    for (int i = 0; i < 254; ++i) frame.push_back(static_cast<std::uint8_t>(i));
    return link::SerialEnvelope(frame);
}

void sendWrite(TrafficTap& tap, int n) {
    tap.sent(link::SerialEnvelope(link::WriteRegister(static_cast<std::uint16_t>(0x30 + n % 16),
                                                      static_cast<std::uint16_t>(n))));
}

QString cell(QTableView* t, int row, int column) {
    return t->model()->index(row, column).data().toString();
}

// The row at the top of the view.
int topRow(QTableView* t) { return t->rowAt(0); }
int bottomRow(QTableView* t) { return t->rowAt(t->viewport()->height() - 1); }

class TrafficMonitorTable : public ::testing::Test {
protected:
    TrafficMonitorTable() {
        monitor.resize(980, 560);
        monitor.show();
    }
    QTableView* table() { return monitor.table(); }

    TrafficTap tap{TrafficTap::Tool::Main, 1000};
    QTemporaryDir folder;
    TfrmTrafficMonitor monitor{tap, folder.path()};
};

TEST_F(TrafficMonitorTable, ColumnsShowTimeDirectionLengthDecodingAndBytes) {
    tap.sent(link::SerialEnvelope(link::ReadRegisters(0x0001, 0x007F)));
    tap.received(statusReply());
    monitor.refresh();
    QTableView* t = table();
    ASSERT_TRUE(t->isVisible());
    ASSERT_EQ(t->model()->rowCount(), 2);
    QStringList headings;
    for (int c = 0; c < t->model()->columnCount(); ++c)
        headings << t->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headings, (QStringList{"Time", "Dir", "Length", "Decoding", "Bytes"}));

    struct Row {
        const char* direction;
        const char* length;
        const char* decoding;
        const char* bytesStart;
    };
    const Row rows[] = {
        {"TX", "8", "read status block 0x0001\u00D7127", "01 04 00 01 00 7F "},
        {"RX", "259", "status block, 127 registers", "01 04 FE 00 01 02 "},
    };
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(cell(t, r, 0).size(), 12) << cell(t, r, 0).toStdString();  // 09:05:03.127
        EXPECT_EQ(cell(t, r, 1), rows[r].direction);
        EXPECT_EQ(cell(t, r, 2), rows[r].length);
        EXPECT_EQ(cell(t, r, 3), QString::fromUtf8(rows[r].decoding));
        EXPECT_TRUE(cell(t, r, 4).startsWith(rows[r].bytesStart)) << cell(t, r, 4).toStdString();
    }
    // The long reply does not push the decoding out of view: nothing scrolls
    // sideways and the decoding's cell is inside the view, wide enough for its text.
    EXPECT_FALSE(t->horizontalScrollBar()->isVisible());
    for (int c = 0; c <= 3; ++c) {
        const QRect shown = t->visualRect(t->model()->index(1, c));
        EXPECT_TRUE(t->viewport()->rect().contains(shown)) << c;
        EXPECT_GE(shown.width(), t->fontMetrics().horizontalAdvance(cell(t, 1, c))) << c;
    }
    test::saveScreenshot(&monitor, "traffic_monitor_table");
}

TEST_F(TrafficMonitorTable, HoldsStillWhileScrolledBackAndFollowsTheEndOtherwise) {
    tap.setCapacity(300);
    for (int n = 0; n < 200; ++n) sendWrite(tap, n);
    monitor.refresh();
    QTableView* t = table();
    ASSERT_EQ(t->model()->rowCount(), 200);
    EXPECT_EQ(bottomRow(t), 199);  // at the end

    // Scrolled back to a frame in the middle: new frames, and the ring dropping
    // the oldest, leave that frame where it is.
    t->scrollTo(t->model()->index(120, 0), QAbstractItemView::PositionAtTop);
    const QString watched = cell(t, topRow(t), 3);
    ASSERT_EQ(watched, "write 0x0038 = 120");
    for (int n = 200; n < 250; ++n) sendWrite(tap, n);
    monitor.refresh();
    EXPECT_EQ(cell(t, topRow(t), 3), watched);
    for (int n = 250; n < 400; ++n) sendWrite(tap, n);  // 100 frames leave the ring
    monitor.refresh();
    ASSERT_EQ(t->model()->rowCount(), 300);
    EXPECT_EQ(cell(t, 0, 3), "write 0x0034 = 100");
    EXPECT_EQ(cell(t, topRow(t), 3), watched);

    // Back at the end, it follows again.
    t->scrollToBottom();
    for (int n = 400; n < 420; ++n) sendWrite(tap, n);
    monitor.refresh();
    EXPECT_EQ(cell(t, bottomRow(t), 3), "write 0x0033 = 419");
}

TEST_F(TrafficMonitorTable, CopiesTheSelectedRowsAsTextLines) {
    for (int n = 0; n < 5; ++n) sendWrite(tap, n);
    monitor.refresh();
    QTableView* t = table();
    t->selectRow(3);
    t->selectionModel()->select(t->model()->index(1, 0),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    monitor.copySelection();
    const auto& log = tap.log();
    const QString expected = QString::fromStdString(instruments::formatEntry(log.at(1)) + "\n" +
                                                    instruments::formatEntry(log.at(3)) + "\n");
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    EXPECT_TRUE(expected.contains("TX  write 0x0031 = 1  |  01 06 00 31 00 01 "));
    // The saved file holds the same lines as the table.
    QString error;
    const QString path = monitor.saveTo(folder.path(), &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), monitor.shownText() + "\n");
}

}  // namespace
}  // namespace mvr::gui

namespace mvr::gui {
namespace {

TEST(TrafficTapClock, EveryFrameCarriesTheLocalTimeItPassedAcrossSecondBoundaries) {
    // Frames every 40 ms for 1.3 s: at least one whole second changes under them.
    TrafficTap tap(TrafficTap::Tool::Main);
    tap.setLinkMode(link::LinkMode::Serial);
    const link::Bytes request = link::ReadRegisters(0x0001, 0x7F);
    std::vector<std::pair<QTime, QTime>> windows;
    for (int i = 0; i < 33; ++i) {
        const QTime before = QTime::currentTime();
        tap.sent(request);
        windows.emplace_back(before, QTime::currentTime());
        QTest::qWait(40);
    }
    const auto& log = tap.log();
    ASSERT_EQ(log.size(), windows.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        const QString shown = QString::fromStdString(log.at(i).clock);
        const QTime t = QTime::fromString(shown, "HH:mm:ss.zzz");
        ASSERT_TRUE(t.isValid()) << shown.toStdString();
        const auto [before, after] = windows[i];
        if (after < before) continue;  // midnight passed
        EXPECT_TRUE(before <= t && t <= after)
            << shown.toStdString() << " outside " << before.toString("HH:mm:ss.zzz").toStdString()
            << " - " << after.toString("HH:mm:ss.zzz").toStdString();
    }
}

}  // namespace
}  // namespace mvr::gui
