/*
 * Loads a firmware image into memory through one descriptor, in steps that go from cheap to
 * costly: name, open, file type, size, then the bytes. Each failed step returns at once through
 * failed() with its own error code and a reason for the user. Type and size are asked of the open
 * descriptor, not of the path, so they describe the same file that is then read.
 */
#include "platform/firmware_image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "core/udp/firmware_update.h"

namespace mvr::platform {

namespace {

// Starts from a fresh ImageFile, so a failure carries an empty image even when part of the file
// had already been read.
ImageFile failed(ImageFileError error, const QString& reason) {
    ImageFile f;
    f.error = error;
    f.reason = reason;
    return f;
}

// Reads errno, so it must be called before another system call can overwrite it.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

ImageFile readFirmwareImage(const QString& path, std::size_t maxBytes) {
    // Zero stands for the packet limit, not for an empty allowance.
    if (maxBytes == 0) maxBytes = udp::kMaxImageBytes;
    if (!udp::CheckImageFileName(path.toStdString()))
        return failed(ImageFileError::BadName, path + ": the name does not follow the rule");

    // Non-blocking, so that opening a pipe with no writer does not wait for one;
    // a regular file reads the same either way.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failed(ImageFileError::Unreadable, path + ": " + systemError());
    // Declared after the check on fd, so it never closes -1. On an error return the reason is
    // built before this destructor runs, so close() cannot disturb the errno being reported.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(ImageFileError::Unreadable, path + ": " + systemError());
    if (!S_ISREG(st.st_mode))
        return failed(ImageFileError::NotRegular, path + ": not a regular file");
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (size > maxBytes) {
        return failed(ImageFileError::TooLarge,
                      QStringLiteral("%1: %2 bytes, more than the %3 an update can carry")
                          .arg(path)
                          .arg(size)
                          .arg(static_cast<unsigned long long>(maxBytes)));
    }

    // One byte more than the size is asked for: a file that grows meanwhile is caught.
    ImageFile f;
    // For a 1000-byte file the buffer holds 1001: reading 1000 is the expected end, 1001 means it
    // grew and 999 that it shrank. An empty file gives an empty image without error.
    f.image.resize(static_cast<std::size_t>(size) + 1);
    std::size_t have = 0;
    while (have < f.image.size()) {
        const ssize_t n = ::read(fd, f.image.data() + have, f.image.size() - have);
        if (n < 0) {
            // A signal interrupted the call before it read anything; have is unchanged, so the
            // retry continues at the same place.
            if (errno == EINTR) continue;
            return failed(ImageFileError::Unreadable, path + ": " + systemError());
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have != size)
        return failed(ImageFileError::Unreadable, path + ": changed while being read");
    f.image.resize(have);
    return f;
}

}  // namespace mvr::platform
