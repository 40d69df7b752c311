#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>

// One console's TCP connection. It has no notifier of its own in the event loop: every
// console connection is watched in one epoll set, which the loop sees as a single descriptor,
// so a pass of the loop (every Pod report and every push timer makes one) costs the same
// with one console connected or five hundred.
//
// What arrives is read into the connection's buffer, at most the read buffer size; beyond
// that the console is held back until the bytes are read. What is written goes to the
// network at once while nothing waits, and otherwise waits here and leaves as the network
// takes it. A failure of the network is found from the event loop, never inside a write.
class ConsoleSocket : public QObject {
    Q_OBJECT
public:
    // Takes over a connected stream socket's descriptor, and closes it when done.
    explicit ConsoleSocket(int descriptor, QObject *parent = nullptr);
    ~ConsoleSocket() override;
    ConsoleSocket(const ConsoleSocket &) = delete;
    ConsoleSocket &operator=(const ConsoleSocket &) = delete;

    bool isConnected() const { return descriptor_ >= 0; }
    // The descriptor while connected, -1 afterwards.
    int descriptor() const { return descriptor_; }

    // At most this many received bytes wait to be read; 0 for no limit.
    void setReadBufferSize(qint64 size);
    qint64 bytesAvailable() const { return input_.size(); }
    // Takes up to `maxSize` of the bytes received; they stay readable after a disconnection.
    QByteArray read(qint64 maxSize);

    // Hands the bytes over, in order behind whatever waits; false once the connection is
    // closed.
    bool write(const char *data, qint64 size);
    // One send(2) of `size` bytes to `descriptor` that never waits (again after a signal): the
    // bytes the network took, 0 when it took none or failed (a failure is found by the next
    // write notification).
    static qint64 sendNow(int descriptor, const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    qint64 bytesToWrite() const { return qint64(output_.size()) - sent_; }

    // Closes the connection at once; what waits unsent is dropped. No signal but closing().
    void abort();
    QString errorString() const { return error_; }

Q_SIGNALS:
    void readyRead();
    // Everything that waited unsent has left.
    void bytesWritten();
    // The descriptor is about to be closed and may then be reused by any file opened.
    void closing();
    // The console closed the connection, or the network failed it.
    void disconnected();

private:
    friend class ConsoleSocketHub;
    void readNotification();
    void writeNotification();
    // Watches for what the connection can do next: reading while the buffer has room,
    // writing while bytes wait.
    void updateInterest();
    // Closes after the console went or the network failed: disconnected() follows.
    void lose(const QString &why);
    void closeDescriptor();

    int descriptor_ = -1;
    QByteArray input_;
    QByteArray output_;
    qsizetype sent_ = 0; // of output_, already handed to the network
    qint64 readBufferSize_ = 0;
    std::uint32_t interest_ = 0;
    bool notifying_ = false; // inside readyRead()
    QString error_;
};
