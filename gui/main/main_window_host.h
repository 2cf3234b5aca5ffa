#pragma once
// What the main window's own small dialogs (connection, confirmation, login)
// need from it.  TMain_Form implements it; tests may give a fake.
#include <QString>
#include <optional>

#include "core/app/menu_rules.h"

class QWidget;

namespace mvr::session {
class Engine;
}
namespace mvr::platform {
class SerialLink;
class TcpLink;
}  // namespace mvr::platform

namespace mvr::gui {

enum class MessageStyle { Information, Error, Plain };

class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;

    virtual session::Engine& engine() = 0;
    virtual platform::SerialLink& serialLink() = 0;
    virtual platform::TcpLink& tcpLink() = 0;

    // A box with a fixed text, over `over` (the main window when null); never blocks.
    virtual void showMessage(MessageStyle style, const QString& text, QWidget* over) = 0;

    // TfrmComPort "접속 ": lamps or indicator, menus, gauge, status-bar panel 2.
    virtual void serialLinkOpened(const QString& portName) = 0;
    virtual void tcpLinkOpened(const QString& hostText) = 0;
    // TfrmComPort "나가기 ".
    virtual void connectDialogLeft() = 0;
    // TOutMessage "예 ".
    virtual void linkClosed(app::CloseMode mode) = 0;

    // TfrmRecControl: an account opened with this level.
    virtual void loginSucceeded(app::UserLevel level) = 0;

    // Text of edtHostIP when the dialog opens ("host" or "host:port").
    virtual QString defaultHostText() const = 0;
    virtual quint16 defaultTcpPort() const = 0;
    // A serial device path from the settings, offered first by the port search.
    virtual QString configuredSerialPort() const { return {}; }
    // The link that opened, kept in the settings and offered first next time.
    virtual void rememberSerialPort(const QString& /*devicePath*/) {}
    virtual void rememberTcpHost(const QString& /*host*/, quint16 /*port*/) {}
};

}  // namespace mvr::gui
