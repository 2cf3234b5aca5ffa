#pragma once
// Reading a firmware image from disk for the update window and the command
// line: only a regular file, its size checked before a byte is read, never more
// than the largest image the packet numbers can carry.
#include <QString>

#include "core/udp/frames.h"

namespace mvr::platform {

enum class ImageFileError {
    None,
    BadName,     // the name breaks the product-prefix-and-version rule
    NotRegular,  // a device, a pipe, a socket or a folder
    TooLarge,    // more than udp::kMaxImageBytes
    Unreadable,  // cannot be opened or read
};

struct ImageFile {
    ImageFileError error = ImageFileError::None;
    QString reason;    // for the command line: what went wrong, with the path
    udp::Bytes image;  // the file's bytes when error is None
};

// maxBytes is for tests; the tools use the packet limit.
ImageFile readFirmwareImage(const QString& path, std::size_t maxBytes = 0);

}  // namespace mvr::platform
