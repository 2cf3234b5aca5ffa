/*
 * Exercises readFirmwareImage on files made in a temporary directory: a table pairs each path with
 * the error and image size expected under a bound of 1000 bytes, and a last read compares the
 * image with the file's own bytes. The FIFO and the directory carry names of the same shape as the
 * accepted files, so their refusal comes from the file type and not from the name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/firmware_image_file.h"

using namespace mvr::platform;

TEST(FirmwareImageFile, OnlyRegularFilesWithinTheBoundAreRead) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, qsizetype size) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        QByteArray data(size, '\0');
        // Since 13 is odd, the low byte takes all 256 values before it repeats: i = 0 gives 5, i =
        // 1 gives 18, and i = 20 wraps from 265 to 9.
        for (qsizetype i = 0; i < size; ++i) data[i] = static_cast<char>(i * 13 + 5);
        f.write(data);
        return dir.filePath(name);
    };
    const QString fifo = dir.filePath("FIF100.HEX");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("DIR100.hex"));

    struct Case {
        QString path;
        ImageFileError error;
        std::size_t size;  // of the image read
    } cases[] = {
        {write("VXC100.hex", 450), ImageFileError::None, 450},
        {write("AT_100.HEX", 1000), ImageFileError::None, 1000},  // exactly the bound
        {write("OVR100.HEX", 1001), ImageFileError::TooLarge, 0},
        {write("EMP100.hex", 0), ImageFileError::None, 0},  // refused later, at the start
        {write("firmware.hex", 10), ImageFileError::BadName, 0},
        {fifo, ImageFileError::NotRegular, 0},  // and no wait for a writer
        {dir.filePath("DIR100.hex"), ImageFileError::NotRegular, 0},
        {dir.filePath("NON100.hex"), ImageFileError::Unreadable, 0},
    };
    for (const auto& c : cases) {
        const ImageFile f = readFirmwareImage(c.path, 1000);
        EXPECT_EQ(f.error, c.error) << c.path.toStdString() << ": " << f.reason.toStdString();
        EXPECT_EQ(f.image.size(), c.size) << c.path.toStdString();
        if (c.error != ImageFileError::None) {
            // On a refusal the reason starts with the path as it was passed in.
            EXPECT_TRUE(f.reason.startsWith(c.path));
        }
    }
    const ImageFile ok = readFirmwareImage(dir.filePath("VXC100.hex"));
    QFile back(dir.filePath("VXC100.hex"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const QByteArray expected = back.readAll();
    EXPECT_EQ(ok.image, mvr::udp::Bytes(expected.begin(), expected.end()));
}
