// The update window's file reading and the end of an update whose confirmation
// was lost, against the model.
#include <sys/stat.h>

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "core/udp/firmware_update.h"
#include "gui/udptool/download_form.h"
#include "tests/gui/udptool/udp_fixture.h"

using mvr::test::FakeController;
using mvr::test::UdpToolTest;

namespace {

// Each test starts with the form linked over loopback to its own FakeController and one status
// already received.
class FirmwareWindowTest : public UdpToolTest {
protected:
    void SetUp() override {
        UdpToolTest::SetUp();
        // The controller is a member, so it exists before SetUp runs and its port is known here.
        makeForm(controller.port(), 40);
        connectLoopback();
        // The wait runs the event loop, which lets the first reply in before the test body starts.
        QTRY_VERIFY_WITH_TIMEOUT(form->engine().lastStatus().has_value(), kWaitMs);
    }

    mvr::gui::udptool::TfrmDownload* openWindow() {
        form->openFirmwareUpdate();
        return form->downloadWindow();
    }

    // The file is closed and flushed when f goes out of scope, so the returned path names a
    // complete file.
    QString writeFile(const QString& name, const QByteArray& data) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }

    FakeController controller;
};

}  // namespace

TEST_F(FirmwareWindowTest, OnlyARegularFileOfAnImagesSizeIsRead) {
    // Opening a FIFO that has no writer normally blocks, so reading it before checking its kind
    // could hang the test.
    const QString fifo = dir.filePath("FIF100.hex");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The link leads to a device that reports no size but never stops giving bytes, so a size
    // check alone would not stop it.
    const QString zero = dir.filePath("ZER100.hex");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    // One byte more than 65535 packets, without writing 13 MB.
    const QString big = dir.filePath("BIG100.hex");
    {
        // The scope closes the file before the window is asked to read it.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(static_cast<qint64>(mvr::udp::kMaxImageBytes) + 1));
    }
    // Each path goes with the exact text its box must show. NON100.hex is never created: a missing
    // file gets the file name error.
    struct Case {
        QString path;
        const char* message;
    } cases[] = {
        {fifo, mvr::udp::kImageNotRegularFileError},
        {zero, mvr::udp::kImageNotRegularFileError},
        {big, mvr::udp::kImageTooLargeError},
        {dir.filePath("NON100.hex"), mvr::udp::kImageFileNameError},
    };
    for (const auto& c : cases) {
        auto* dialog = openWindow();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->openImageFile(c.path)) << c.path.toStdString();
        auto* box = dialog->findChild<QMessageBox*>("msgDownload");
        ASSERT_NE(box, nullptr) << c.path.toStdString();
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text().toStdString(), c.message);
        EXPECT_TRUE(dialog->update().image().empty());
        EXPECT_TRUE(child<QPlainTextEdit>("mmFile", dialog)->toPlainText().isEmpty());
        if (c.path == fifo) mvr::test::saveScreenshot(box, "udp_download_not_a_file");
        box->close();
        dialog->reject();
        // The window may outlive reject() for a moment; waiting keeps this case's window and box
        // out of the next one.
        QTRY_VERIFY_WITH_TIMEOUT(!form->downloadWindow(), kWaitMs);
    }
}

TEST_F(FirmwareWindowTest, ALargeImageIsShownInPartAndSentWhole) {
    QByteArray image;
    for (int i = 0; image.size() < 150000; ++i) image += "line " + QByteArray::number(i) + "\n";
    auto* dialog = openWindow();
    ASSERT_TRUE(dialog->openImageFile(writeFile("LRG100.hex", image)));
    const QString shown = child<QPlainTextEdit>("mmFile", dialog)->toPlainText();
    EXPECT_LT(shown.size(), 70000);
    EXPECT_TRUE(shown.startsWith("line 0\nline 1\n"));
    // The start of the file as it is, then how much of it is left out.
    const qsizetype note = shown.indexOf("\n(");
    ASSERT_GT(note, 0);
    const QByteArray start = shown.left(note).toLatin1();
    EXPECT_TRUE(image.startsWith(start));
    // The newline before the note is not counted as shown: with 60000 bytes ahead of it, the note
    // must say 90007.
    EXPECT_EQ(shown.mid(note + 1, shown.indexOf('\n', note + 1) - note - 1),
              QString("(%1 more bytes not shown)").arg(image.size() - start.size()));
    EXPECT_TRUE(shown.endsWith(".............................."));
    // Only the view is cut short; the update holds every byte.
    EXPECT_EQ(dialog->update().image().size(), static_cast<std::size_t>(image.size()));
    dialog->reject();
}

TEST_F(FirmwareWindowTest, ALostConfirmationIsReportedAsSuch) {
    mvr::sim::ModelOptions options;
    options.updateEndAnswerLostOnce = true;
    // SetUp has already linked with the default model, so this one must be in place before
    // startUpdate().
    controller.model = mvr::sim::ControllerModel(options);
    QByteArray image(450, '\x5A');
    auto* dialog = openWindow();
    ASSERT_TRUE(dialog->openImageFile(writeFile("VXC100.hex", image)));
    dialog->startUpdate();
    auto* memo = child<QPlainTextEdit>("Memo3", dialog);
    const QString line = QString::fromStdString(mvr::udp::UnconfirmedEndLine(2));
    QTRY_VERIFY_WITH_TIMEOUT(memo->toPlainText().contains(line), kWaitMs);
    EXPECT_TRUE(memo->isVisible());
    EXPECT_FALSE(memo->toPlainText().contains("Updata step 4 Error"));
    // The model holds the complete image although the window ends as Unconfirmed: only the answer
    // went missing, not the data.
    EXPECT_TRUE(controller.model.firmware().complete);
    EXPECT_EQ(controller.model.firmware().bytes,
              std::vector<std::uint8_t>(image.begin(), image.end()));
    EXPECT_EQ(dialog->update().outcome(), mvr::udp::UpdateOutcome::Unconfirmed);
    // The label beside the gauge says so too, not that it is still writing.
    auto* state = child<QLabel>("lbDonwST", dialog);
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(state->text(), "image sent; the controller's confirmation was lost");
    mvr::test::saveScreenshot(dialog, "udp_download_confirmation_lost");
    dialog->reject();
}
