#include "server/engine/podport.h"

#include "common/trace.h"
#include "platform/serialnaming.h"

#include <QSerialPort>

#include <algorithm>
#include <termios.h>

namespace {
PodPort::DeviceFactory &deviceFactory()
{
    static PodPort::DeviceFactory factory;
    return factory;
}

QIODevice *serialDevice(int portNumber, QObject *parent, QString *error)
{
    const QString device = serialDeviceName(portNumber);
    if (device.isEmpty()) {
        *error = QStringLiteral("No device for serial port COM%1").arg(portNumber);
        return nullptr;
    }
    auto *port = new QSerialPort(parent);
    port->setPortName(device);
    port->setBaudRate(QSerialPort::Baud1200);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    return port;
}
} // namespace

void PodPort::setDeviceFactory(DeviceFactory factory)
{
    deviceFactory() = std::move(factory);
}

PodPort::PodPort(QObject *parent) : QObject(parent) {}

void PodPort::setReceiveThreshold(int count)
{
    threshold_ = count;
    fitWakeUp();
}

void PodPort::fitWakeUp()
{
    // A terminal in raw mode with VMIN characters and no VTIME is readable only once that
    // many have arrived, so a three-character report at 1200 baud wakes the program once,
    // not three times, and every pass of the event loop polls every console's socket. What
    // already waits here counts towards the threshold.
    auto *serial = qobject_cast<QSerialPort *>(device_);
    if (!serial || !serial->isOpen())
        return;
    const int missing =
        threshold_ > 0 ? int(std::clamp<qsizetype>(threshold_ - input_.size(), 1, 255)) : 1;
    if (missing == wakeUpAt_)
        return;
    const int fd = int(serial->handle());
    termios settings{};
    if (fd < 0 || tcgetattr(fd, &settings) != 0)
        return;
    settings.c_cc[VMIN] = cc_t(missing);
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &settings) == 0)
        wakeUpAt_ = missing;
}

PodPort::~PodPort() = default;

bool PodPort::open(QString *error)
{
    if (isOpen())
        return true;
    QIODevice *device = deviceFactory() ? deviceFactory()(portNumber_, this, error)
                                        : serialDevice(portNumber_, this, error);
    if (!device)
        return false;
    if (!device->isOpen() && !device->open(QIODevice::ReadWrite)) {
        // The operator needs the device behind the port number and the system's reason.
        *error =
            qobject_cast<QSerialPort *>(device)
                ? QStringLiteral("%1: %2").arg(serialDeviceName(portNumber_), device->errorString())
                : device->errorString();
        delete device;
        return false;
    }
    device_ = device;
    connect(device_, &QIODevice::readyRead, this, &PodPort::onReadyRead);
    if (auto *serial = qobject_cast<QSerialPort *>(device_))
        connect(serial, &QSerialPort::errorOccurred, this, &PodPort::onDeviceError);
    wakeUpAt_ = 0;
    fitWakeUp();
    return true;
}

void PodPort::onDeviceError()
{
    auto *serial = qobject_cast<QSerialPort *>(device_);
    if (!serial)
        return;
    const QSerialPort::SerialPortError error = serial->error();
    // A device that went away (a pulled adapter, a closed pseudo-terminal) keeps reporting
    // read errors; the port is closed until the Pod is initialised again.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
        error != QSerialPort::WriteError)
        return;
    const QString reason =
        QStringLiteral("%1: %2").arg(serialDeviceName(portNumber_), serial->errorString());
    TraceError("PodPort_Device", QStringLiteral("Serial port COM%1 failed (%2); closed until "
                                                "the Pod is initialised again")
                                     .arg(portNumber_)
                                     .arg(reason));
    close();
    Q_EMIT deviceLost(reason);
}

void PodPort::close()
{
    input_.clear();
    if (!device_)
        return;
    QIODevice *device = device_;
    device_ = nullptr;
    device->disconnect(this);
    device->close();
    // The device may be the sender of the event that is closing it.
    device->deleteLater();
}

bool PodPort::isOpen() const
{
    return device_ && device_->isOpen();
}

void PodPort::keep(const QByteArray &bytes) const
{
    input_ += bytes;
    if (input_.size() > MaxWaiting) {
        TraceError("PodPort_Receive",
                   QStringLiteral("%1 bytes waiting on COM%2; the oldest dropped")
                       .arg(input_.size())
                       .arg(portNumber_));
        input_.remove(0, input_.size() - MaxWaiting);
    }
}

void PodPort::pull() const
{
    if (isOpen() && device_->bytesAvailable() > 0)
        keep(device_->readAll());
}

qint64 PodPort::bytesWaiting() const
{
    pull();
    return input_.size();
}

QByteArray PodPort::peek() const
{
    pull();
    return readLimit_ > 0 ? input_.left(readLimit_) : input_;
}

QByteArray PodPort::read()
{
    const QByteArray taken = peek();
    input_.remove(0, taken.size());
    fitWakeUp();
    return taken;
}

void PodPort::discardInput()
{
    pull();
    input_.clear();
    if (auto *serial = qobject_cast<QSerialPort *>(device_))
        serial->clear(QSerialPort::Input);
    fitWakeUp();
}

bool PodPort::write(const QByteArray &message)
{
    if (!isOpen() || message.isEmpty())
        return false;
    if (device_->write(message) != message.size())
        return false;
    // The mirror pair's pauses only mean something when each half leaves at once.
    if (auto *serial = qobject_cast<QSerialPort *>(device_))
        serial->flush();
    return true;
}

void PodPort::deliver(const QByteArray &bytes)
{
    keep(bytes);
    if (threshold_ > 0 && input_.size() >= threshold_)
        Q_EMIT received();
}

void PodPort::onReadyRead()
{
    pull();
    if (threshold_ > 0 && input_.size() >= threshold_)
        Q_EMIT received();
    else
        fitWakeUp();
}
