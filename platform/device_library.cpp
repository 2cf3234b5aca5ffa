/*
 * Opens the device library on the first call of devices() and keeps the outcome, either its entry
 * object or the reason it failed, for the life of the program.
 */
#include "platform/device_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QFileInfo>
#include <climits>

namespace mvr::platform {

namespace {

struct Loaded {
    const DeviceLibrary* library = nullptr;
    QString problem;
};

// The folder of the running program, from the kernel: no QCoreApplication needed.
QString programFolder() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the length n has to go along with the buffer.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    return QFileInfo(QString::fromLocal8Bit(path, n)).absolutePath();
}

Loaded load() {
    Loaded l;
    const QString path =
        QFileInfo(programFolder() + QStringLiteral("/../lib/mvr2700/libmvr2700-devices.so"))
            .absoluteFilePath();
    // The handle is not kept or closed: the returned object and its code live in the library,
    // which must stay loaded.
    void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        l.problem = QStringLiteral("The network and serial port library could not be loaded: %1")
                        .arg(QString::fromLocal8Bit(dlerror()));
        return l;
    }
    using Entry = const DeviceLibrary* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "mvr2700_devices"));
    l.library = entry ? entry() : nullptr;
    if (!l.library)
        l.problem = QStringLiteral("The network and serial port library %1 has no mvr2700_devices")
                        .arg(path);
    return l;
}

}  // namespace

const DeviceLibrary* devices(QString* problem) {
    // The static runs load() once, even with several threads calling; a failure is kept too and
    // not tried again.
    static const Loaded loaded = load();
    if (problem) *problem = loaded.problem;
    return loaded.library;
}

}  // namespace mvr::platform
