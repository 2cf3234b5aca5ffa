// An arbitrary settings file read as both programs read theirs at start-up:
// every key through the store's validation, the accounts, the UDP tool's own
// keys.  Whatever the file holds, what the programs get is in range.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/accounts.h"
#include "platform/settings.h"
#include "platform/udp_tool_settings.h"

using namespace mvr::platform;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

QString scratchFile() {
    static const QString path =
        QDir::tempPath() + QStringLiteral("/mvr-settings-fuzz-%1.ini").arg(::getpid());
    return path;
}

// Hash verification costs its iteration count: only cheap ones are tried.
bool cheapHash(const QByteArray& stored) {
    const QList<QByteArray> parts = stored.split('$');
    if (parts.size() < 2) return true;
    bool ok = false;
    const long long n = parts[1].toLongLong(&ok);
    return !ok || n <= 64;
}

void readAs(Program program) {
    Settings settings(program, QStringLiteral("fuzz"), scratchFile());
    for (const auto& info : allSettings()) {
        const QString text = settings.text(info.key);
        const int n = settings.number(info.key);
        switch (info.key) {
            case SettingKey::TcpPort:
            case SettingKey::UdpPort:
            case SettingKey::UdpLocalPort:
                check(n >= 1 && n <= 65535);
                break;
            case SettingKey::TestStartCode:
                check(n >= 0 && n <= 0xFFFF);
                break;
            case SettingKey::WriteAckTimeoutMs:
            case SettingKey::StaleTimeoutMs:
                check(n >= 1 && n <= 3600000);
                break;
            case SettingKey::TcpHost:
            case SettingKey::UdpHost:
                check(parseHostPort(text, 1).has_value());
                break;
            default:
                break;
        }
    }
    (void)settings.tcpHostText();

    if (program == Program::MainTool) {
        // New hashes at one iteration: the real count would be all the fuzzer does.
        AccountStore accounts(settings.file(), mainToolAccounts(), 1);
        for (int i = 0; i < accounts.specs().size(); ++i) {
            (void)accounts.name(i);
            const QByteArray stored = settings.file()
                                          .value("accounts/" + accounts.specs()[i].key + "/hash")
                                          .toString()
                                          .toLatin1();
            if (cheapHash(stored)) (void)verifyPassword(stored, QStringLiteral("8047"));
        }
    } else {
        UdpToolSettings udp(settings);
        check(udp.updateRetryMs() > 0);
        (void)udp.controllerHost();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Program program = (data[0] & 1) ? Program::UdpTool : Program::MainTool;
    {
        QFile file(scratchFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
    }
    readAs(program);
    QFile::remove(scratchFile());
    QFile::remove(scratchFile() + ".damaged");
    return 0;
}
