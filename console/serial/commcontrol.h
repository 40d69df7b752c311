#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QSerialPort;
enum class ErrorCode : int;

// The console's serial port control, used as the Pod port `Comm1`. Port number n is the
// device of "COMn" (platform/serialnaming.h); the settings text is "baud,parity,data,stop".
// Opening, closing and writing throw PlatformError with the control's error numbers, so the
// callers' handlers can act on them.
class CommControl : public QObject {
    Q_OBJECT
public:
    explicit CommControl(QObject *parent = nullptr);
    ~CommControl() override;

    int commPort() const { return m_commPort; }
    // Throws PortAlreadyOpen while the port is open.
    void setCommPort(int n);
    const QString &settings() const { return m_settings; }
    // Throws InvalidDeviceId for a text that is not "baud,parity,data,stop".
    void setSettings(const QString &settings);

    // Bytes a read takes at most; 0 takes everything waiting.
    int inputLen() const { return m_inputLen; }
    void setInputLen(int n) { m_inputLen = n < 0 ? 0 : n; }
    // The receive event is raised while at least this many bytes wait; 0 raises none.
    int rThreshold() const { return m_rThreshold; }
    void setRThreshold(int n) { m_rThreshold = n < 0 ? 0 : n; }

    bool portOpen() const;
    // Opening a device that is missing gives InvalidPortNumber, one held by another program or
    // not allowed HardwareNotAvailable, another failure DeviceUnavailable; opening an open port
    // PortAlreadyOpen. Closing a closed port does nothing.
    void setPortOpen(bool open);

    // Bytes received and not yet read.
    int inBufferCount() const;
    // InBufferCount = 0: what has arrived so far is thrown away.
    void clearInBuffer();
    // Reads what waits (InputLen bytes at most); empty on a closed port.
    QByteArray input();
    // Writes the bytes; a closed port throws PortNotAvailable.
    void output(const QByteArray &bytes);

    // Waits up to `ms` for more bytes without serving any other event of the program; true
    // when some arrived.
    bool waitForBytes(int ms);

    // The device has failed and the port is about to be closed.
    bool deviceFailing() const { return m_failing; }

    // The device the port number names, for messages and tests.
    QString deviceName() const;

Q_SIGNALS:
    // The receive event (OnComm with a receive): bytes arrived and RThreshold is met.
    void onComm();
    // The device failed while open (unplugged, its far end gone): the port is closed now.
    void deviceFailed(const QString &why);

private:
    void fillBuffer();
    void received();
    void applySettings();
    void portError(int error);

    QSerialPort *m_port = nullptr;
    int m_commPort = 1;
    QString m_settings = QStringLiteral("1200,n,8,1");
    int m_inputLen = 0;
    int m_rThreshold = 0;
    bool m_waiting = false;
    // A failure of the device is being handled.
    bool m_failing = false;
    // Bytes taken from the device and not yet read by the program.
    QByteArray m_buffer;
};

// Whether an error of the control is one of its failures to set up or open a port.
bool IsPortOpenError(ErrorCode code);
