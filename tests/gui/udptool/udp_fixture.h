#pragma once
// The UDP tool's main window in this process, with its own settings file, and a
// controller to talk to: the simulator's model behind a loopback socket.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <memory>

#include "gui/common/error_box.h"
#include "gui/common/fonts.h"
#include "gui/common/login_dialog.h"
#include "gui/udptool/main_form.h"
#include "gui/udptool/status_page.h"
#include "platform/settings.h"
#include "platform/udp_link.h"
#include "platform/udp_tool_settings.h"
#include "sim/model/controller_model.h"
#include "tests/support_qt/login_checks.h"
#include "tests/support_qt/sim_process.h"

namespace mvr::test {

// Answers each datagram with what the model answers, from 127.0.0.1.
class FakeController final : public QObject {
public:
    FakeController() {
        // Port 0 lets the system pick a free port, which port() then reports, so a test needs no
        // fixed number.
        socket_.bind(QHostAddress::LocalHost, 0);
        connect(&socket_, &QUdpSocket::readyRead, this, [this] {
            // One readyRead can stand for several datagrams, so the queue is emptied before
            // returning; datagrams left behind could wait without a new signal.
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket_.receiveDatagram();
                const QByteArray in = d.data();
                ++received;
                last = in;
                // Bytes 4 to 7 are the code, high byte first: 00 00 01 02 gives 0x102. The cast to
                // quint8 keeps a byte above 0x7F from being sign-extended. A shorter datagram
                // still counts in received and last, but adds no code.
                if (in.size() >= 8)
                    codes.append(static_cast<quint32>(static_cast<quint8>(in[4])) << 24 |
                                 static_cast<quint32>(static_cast<quint8>(in[5])) << 16 |
                                 static_cast<quint32>(static_cast<quint8>(in[6])) << 8 |
                                 static_cast<quint8>(in[7]));
                // A silent controller records the datagram but keeps it from the model, so no
                // command takes effect.
                if (silent) continue;
                const auto reply =
                    model.handleDatagram({reinterpret_cast<const std::uint8_t*>(in.constData()),
                                          static_cast<std::size_t>(in.size())});
                if (!reply.empty())
                    socket_.writeDatagram(reinterpret_cast<const char*>(reply.data()),
                                          static_cast<qint64>(reply.size()), d.senderAddress(),
                                          d.senderPort());
            }
        });
    }
    quint16 port() const { return socket_.localPort(); }
    // Sends a datagram of its own to the tool.
    void send(const QByteArray& data, quint16 toPort) {
        // Leaves from the same socket as the replies, so the tool sees the controller's address
        // and port as the source.
        socket_.writeDatagram(data, QHostAddress::LocalHost, toPort);
    }

    mvr::sim::ControllerModel model;
    int received = 0;
    QByteArray last;
    QList<quint32> codes;  // command code of every datagram received
    int count(quint32 code) const { return static_cast<int>(codes.count(code)); }
    bool silent = false;

private:
    QUdpSocket socket_;
};

class UdpToolTest : public ::testing::Test {
protected:
    static constexpr int kWaitMs = 30000;

    void SetUp() override { mvr::gui::setupFonts(); }

    void TearDown() override {
        // The form goes first, while its settings and the error hook still exist. The hook
        // captures this fixture, so it must be cleared before the fixture is destroyed.
        form.reset();
        mvr::gui::setApplicationErrorHook({});
    }

    void makeForm(quint16 controllerPort, int retryMs = 1000) {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<mvr::platform::Settings>(
            mvr::platform::Program::UdpTool, "MVR-2700_UDP", dir.filePath("udp.ini"));
        localPort = mvr::test::freeUdpPort();
        // The overrides are in place before the form is built, so what it reads while being
        // constructed already points at loopback and the temporary folder.
        settings->setOverride(mvr::platform::SettingKey::UdpHost, "127.0.0.1");
        settings->setOverride(mvr::platform::SettingKey::UdpPort, controllerPort);
        settings->setOverride(mvr::platform::SettingKey::UdpLocalPort, localPort);
        settings->setOverride(mvr::platform::SettingKey::ExportFolder, dir.path());
        udpSettings = std::make_unique<mvr::platform::UdpToolSettings>(*settings);
        udpSettings->setUpdateRetryMs(retryMs);
        form = std::make_unique<mvr::gui::udptool::TMain_Form>(*udpSettings);
        // The offscreen screen is small; this is a 1366 x 768 laptop's window.
        form->resize(1346, 728);
        form->show();
        mvr::gui::setApplicationErrorHook([this](const QString& t) { errors << t; });
    }

    template <class T = QWidget>
    T* child(const char* name, QObject* parent = nullptr) {
        return (parent ? parent : form.get())->findChild<T*>(QString::fromLatin1(name));
    }

    void login(const QString& id = "admin", const QString& password = "3947") {
        form->openLogin();
        auto* dialog = form->findChild<mvr::gui::TfrmRecControl*>();
        ASSERT_NE(dialog, nullptr);
        child<QLineEdit>("ID_Input", dialog)->setText(id);
        child<QLineEdit>("PW_Input", dialog)->setText(password);
        // The checks finish after loginEnter() returns, hence the wait. The result is not
        // asserted, so a test can also try a wrong password.
        dialog->loginEnter();
        waitForLoginChecks();
    }

    // Log in, read the PC's addresses, take 127.0.0.1 and connect.
    void connectLoopback() {
        login();
        ASSERT_TRUE(form->isUnlocked());
        form->readPcAddresses();
        auto* box = child<QComboBox>("CBoxLAdressen");
        const int i = box->findText("127.0.0.1");
        ASSERT_GE(i, 0);
        box->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated(), which Qt keeps for the user's own choice,
        // so the form is told directly.
        form->choosePcAddress(i);
        form->toggleConnect();
        ASSERT_EQ(child<QPushButton>("btnConnect")->text(), QString::fromUtf8("통신해제"));
    }

    QString field(const char* name) {
        auto* e = child<QLineEdit>(name, form->statusPage());
        // A missing widget gives a text of its own, so a wrong name fails the comparison instead
        // of passing for an empty field.
        return e ? e->text() : QString("<no field>");
    }

    // Members are destroyed in reverse order: the form before the settings it was built on, and
    // the folder last.
    QTemporaryDir dir;
    std::unique_ptr<mvr::platform::Settings> settings;
    std::unique_ptr<mvr::platform::UdpToolSettings> udpSettings;
    std::unique_ptr<mvr::gui::udptool::TMain_Form> form;
    quint16 localPort = 0;
    QStringList errors;
};

}  // namespace mvr::test
