#pragma once
// TfrmComPort "접속 ": choose the serial port or the TCP host and open the link.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mvr::gui {

class MainWindowHost;

class TfrmComPort final : public QDialog {
    Q_OBJECT
public:
    // Sets `LinkMode` 2 (none chosen); show it with open().
    explicit TfrmComPort(MainWindowHost& host, QWidget* parent = nullptr);
    TfrmComPort(const TfrmComPort&) = delete;
    TfrmComPort& operator=(const TfrmComPort&) = delete;

    void chooseSerial();  // "Serial Port"
    void chooseTcp();     // "TCP/IP (HOST)"
    void findPorts();     // "포트 찾기 "
    void connectLink();   // "접속 "
    void leave();         // "나가기 "
    // An entry chosen (or a device path typed) in PortSelect.
    void portChosen(int index);

protected:
    void done(int result) override;

private:
    QString devicePath(int index) const;
    bool openChosenPort();

    MainWindowHost& host_;
    QRadioButton* rbSerial_ = nullptr;
    QRadioButton* rbTcp_ = nullptr;
    QComboBox* portSelect_ = nullptr;
    QLineEdit* hostAddressEdit_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QPushButton* findPortButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    bool serialOpenedHere_ = false;
    bool connected_ = false;
    bool left_ = false;
};

}  // namespace mvr::gui
