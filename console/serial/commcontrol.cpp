/*
 * Drives one serial port and reports its failures as PlatformError or, for a device lost while
 * open, as a signal. Received bytes move from QSerialPort into m_buffer, and input() hands them
 * out from there, so a read limit can leave a remainder for the next call. Settings are kept as
 * text, checked when they are set and applied at each opening. Two flags guard against re-entry:
 * m_waiting silences the receive event during a wait, and m_failing keeps one failure from being
 * handled twice.
 */
#include "console/serial/commcontrol.h"

#include "platform/errors.h"
#include "platform/serialnaming.h"

#include <QSerialPort>
#include <QStringList>

namespace {

struct PortSettings {
    qint32 baud = 1200;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Gives nothing unless all four fields are valid: "9600,E,7,2" is 9600 baud, even parity, 7 data
// bits and two stop bits, while "1200,n,8" has three parts and is refused.
std::optional<PortSettings> parseSettings(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    PortSettings s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0)
        return std::nullopt;
    const QString parity = parts[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        s.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("e"))
        s.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("o"))
        s.parity = QSerialPort::OddParity;
    else
        return std::nullopt;
    const int data = parts[2].trimmed().toInt(&ok);
    if (!ok || data < 5 || data > 8)
        return std::nullopt;
    // The cast holds because the DataBits values are the bit counts themselves, 5 to 8.
    s.dataBits = QSerialPort::DataBits(data);
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        s.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("2"))
        s.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return s;
}

} // namespace

CommControl::CommControl(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &CommControl::received);
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { portError(int(error)); });
}

// A device that fails while open keeps failing at every pass of the event loop: the port is
// closed after the first failure (once the serial port has returned from reporting it) and its
// owner told.
void CommControl::portError(int error)
{
    // Other errors must not close the port: a wait that times out is reported here too, and a
    // failed opening is thrown by setPortOpen.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!m_port->isOpen() || m_failing)
        return;
    m_failing = true;
    // The text is taken now, since clearError resets it before the signal goes out.
    const QString why =
        QStringLiteral("Serial port COM%1 failed (%2)").arg(m_commPort).arg(m_port->errorString());
    QMetaObject::invokeMethod(
        this,
        [this, why] {
            m_failing = false;
            // The owner may have closed the port before this queued call ran; then there is no
            // failure left to tell.
            if (!m_port->isOpen())
                return;
            m_port->close();
            m_port->clearError();
            m_buffer.clear();
            // Raised last, with the port closed and the buffer empty, so that a slot finds the
            // control ready to be opened again.
            Q_EMIT deviceFailed(why);
        },
        Qt::QueuedConnection);
}

CommControl::~CommControl()
{
    if (m_port->isOpen())
        m_port->close();
}

QString CommControl::deviceName() const
{
    return serialDeviceName(m_commPort);
}

void CommControl::setCommPort(int n)
{
    // The device name follows from the number, so changing it under an open port would make names
    // and messages point at the wrong device.
    if (portOpen())
        throw PlatformError(ErrorCode::PortAlreadyOpen);
    if (n < 1 || n > 16)
        throw PlatformError(ErrorCode::InvalidPortNumber);
    m_commPort = n;
}

void CommControl::setSettings(const QString &settings)
{
    // Checked before it is stored, so a refused text leaves the former settings in force.
    if (!parseSettings(settings))
        throw PlatformError(ErrorCode::InvalidDeviceId);
    m_settings = settings;
    if (portOpen())
        applySettings();
}

void CommControl::applySettings()
{
    const std::optional<PortSettings> s = parseSettings(m_settings);
    if (!s)
        return;
    m_port->setBaudRate(s->baud);
    m_port->setParity(s->parity);
    m_port->setDataBits(s->dataBits);
    m_port->setStopBits(s->stopBits);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
}

bool CommControl::portOpen() const
{
    return m_port->isOpen();
}

void CommControl::setPortOpen(bool open)
{
    if (!open) {
        if (m_port->isOpen())
            m_port->close();
        // Unread bytes go with the port, even when it was closed already, so nothing old is read
        // after the next opening.
        m_buffer.clear();
        return;
    }
    if (m_port->isOpen())
        throw PlatformError(ErrorCode::PortAlreadyOpen);
    const QString device = deviceName();
    if (device.isEmpty())
        throw PlatformError(ErrorCode::InvalidPortNumber);
    m_port->setPortName(device);
    m_buffer.clear();
    if (!m_port->open(QIODevice::ReadWrite)) {
        // Both the code and the text are copied before clearError, which would wipe them.
        const QSerialPort::SerialPortError error = m_port->error();
        const QString why =
            QStringLiteral("COM%1 (%2): %3").arg(m_commPort).arg(device, m_port->errorString());
        m_port->clearError();
        switch (error) {
        case QSerialPort::DeviceNotFoundError:
            throw PlatformError(ErrorCode::InvalidPortNumber, why);
        case QSerialPort::PermissionError:
            throw PlatformError(ErrorCode::HardwareNotAvailable, why);
        default:
            throw PlatformError(ErrorCode::DeviceUnavailable, why);
        }
    }
    applySettings();
}

void CommControl::fillBuffer()
{
    if (m_port->isOpen())
        m_buffer += m_port->readAll();
}

int CommControl::inBufferCount() const
{
    // Counts both places without moving anything: 3 bytes in m_buffer and 5 still in the port give
    // 8.
    return int(m_buffer.size() + (m_port->isOpen() ? m_port->bytesAvailable() : 0));
}

void CommControl::clearInBuffer()
{
    if (m_port->isOpen()) {
        m_port->clear(QSerialPort::Input);
        m_port->readAll();
    }
    m_buffer.clear();
}

QByteArray CommControl::input()
{
    fillBuffer();
    // With a limit of 4 and 10 bytes waiting, the first 4 are returned and 6 stay; with no limit,
    // or 4 or fewer waiting, everything goes.
    if (m_inputLen == 0 || m_inputLen >= m_buffer.size()) {
        QByteArray all;
        all.swap(m_buffer);
        return all;
    }
    const QByteArray part = m_buffer.left(m_inputLen);
    m_buffer.remove(0, m_inputLen);
    return part;
}

void CommControl::output(const QByteArray &bytes)
{
    if (!m_port->isOpen())
        throw PlatformError(ErrorCode::PortNotAvailable,
                            QStringLiteral("The device is not open (COM%1)").arg(m_commPort));
    if (m_port->write(bytes) != bytes.size())
        throw PlatformError(ErrorCode::DeviceUnavailable, m_port->errorString());
    m_port->flush();
}

bool CommControl::waitForBytes(int ms)
{
    if (!m_port->isOpen())
        return false;
    // Bytes already in m_buffer do not count here, so a caller must take input() before it waits,
    // as Comm1_OnComm does.
    if (m_port->bytesAvailable() > 0)
        return true;
    // The port raises its arrival signal inside the wait; the receive event is not raised
    // from there, as nothing else of the program runs during it.
    m_waiting = true;
    const bool arrived = m_port->waitForReadyRead(ms);
    m_waiting = false;
    // No onComm follows for bytes that came during the wait, so the caller has to read them
    // itself.
    fillBuffer();
    return arrived;
}

void CommControl::received()
{
    fillBuffer();
    // The whole unread buffer is measured, not just the new bytes, so the event comes again with
    // each arrival until enough is read.
    if (!m_waiting && m_rThreshold > 0 && m_buffer.size() >= m_rThreshold)
        Q_EMIT onComm();
}

bool IsPortOpenError(ErrorCode code)
{
    // Covers every code thrown in this class except Generic-like ones from elsewhere, so a failed
    // write counts as well; ComN_Click and PortOn_Click rethrow the rest.
    switch (code) {
    case ErrorCode::DeviceUnavailable:
    case ErrorCode::InvalidPortNumber:
    case ErrorCode::PortAlreadyOpen:
    case ErrorCode::InvalidDeviceId:
    case ErrorCode::HardwareNotAvailable:
    case ErrorCode::PortNotAvailable:
    case ErrorCode::DeviceAlreadyOpen:
        return true;
    default:
        return false;
    }
}
