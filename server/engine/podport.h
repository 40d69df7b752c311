#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QIODevice;

// One Pod's serial port: 1200 baud, 8 data bits, no parity, 1 stop bit, on the device that
// serial port number n ("COMn") names. It only moves bytes; what they mean is decided by the
// caller. Two set-ups are used: during the start-up exchange no receive events and a read
// returns everything waiting; afterwards an event at three waiting characters and reads of at
// most three.
class PodPort : public QObject {
    Q_OBJECT
public:
    explicit PodPort(QObject *parent = nullptr);
    ~PodPort() override;

    void setPortNumber(int n) { portNumber_ = n; }
    int portNumber() const { return portNumber_; }

    // Opens the device of the port number; false, with the reason in *error, when it cannot.
    bool open(QString *error);
    // Safe when the port is already closed.
    void close();
    bool isOpen() const;

    // A read returns at most `limit` characters; 0 reads everything waiting.
    void setReadLimit(int limit) { readLimit_ = limit; }
    // received() is raised when at least `count` characters are waiting; 0 raises nothing.
    void setReceiveThreshold(int count);
    int receiveThreshold() const { return threshold_; }

    qint64 bytesWaiting() const;
    QByteArray read();
    // What the next read would return, left waiting.
    QByteArray peek() const;
    // Throws away everything received and not yet read, here and in the device.
    void discardInput();
    // Writes the whole message at once and hands it to the device straight away. False, and
    // nothing written, while the port is closed.
    bool write(const QByteArray &message);

    // Bytes that arrived from the device: kept for reading, and announced once the receive
    // threshold is reached. At most MaxWaiting bytes wait; a Pod that floods loses the
    // oldest, which the report checks then resynchronise.
    void deliver(const QByteArray &bytes);
    static constexpr int MaxWaiting = 64 * 1024;

    // Where ports get their devices: a serial port on the device named for the port number,
    // unless a stand-in device is put in its place (fuzzing, in-process Pods). The factory
    // returns a device (opened or not) owned by `parent`, or nullptr with the reason.
    using DeviceFactory =
        std::function<QIODevice *(int portNumber, QObject *parent, QString *error)>;
    static void setDeviceFactory(DeviceFactory factory);

Q_SIGNALS:
    void received();
    // The device failed and the port was closed; `reason` names the device and the failure.
    void deviceLost(const QString &reason);

private:
    void onReadyRead();
    void onDeviceError();
    // Moves what the device has received into the waiting input.
    void pull() const;
    void keep(const QByteArray &bytes) const;
    // Has a serial device wake the program only once the characters still missing to the
    // receive threshold have arrived, instead of for every character.
    void fitWakeUp();

    QIODevice *device_ = nullptr;
    mutable QByteArray input_;
    int portNumber_ = 0;
    int readLimit_ = 0;
    int threshold_ = 0;
    int wakeUpAt_ = 0; // characters the serial device waits for before it wakes us; 0 unset
};
