// The least a Qt program with the command line's libraries (Qt Core, Network
// and SerialPort) costs to start and end: it makes its QCoreApplication and
// exits.  Timed beside an empty C program by the firmware figure, to show how
// much of the command line's time is the price of loading Qt at all.
#include <QCoreApplication>
#include <QHostAddress>
#include <QSerialPortInfo>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Never taken; keeps both libraries needed, as they are by the command line.
    if (argc > 100) return QHostAddress(QHostAddress::LocalHost).isNull() +
                           static_cast<int>(QSerialPortInfo::availablePorts().size());
    return 0;
}
