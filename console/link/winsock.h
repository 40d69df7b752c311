#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// The console's TCP client socket, as the main window's socket control `Winsock1`: a remote
// host and port, a state read as a number (0 closed, 7 connected), connect, close and send.
class Winsock : public QObject {
    Q_OBJECT
public:
    enum State {
        sckClosed = 0,
        sckResolvingHost = 4,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9,
    };

    // What the socket reads ahead of its reader; the rest waits in the system, and the server
    // holds back what the system cannot take.
    static constexpr qint64 ReadAhead = 64 * 1024;

    explicit Winsock(QObject *parent = nullptr);
    ~Winsock() override;

    QString RemoteHost = QStringLiteral("127.0.0.1");
    qint32 RemotePort = 2001;

    int state() const;
    // Starts connecting to RemoteHost and RemotePort; the connect event follows when the
    // connection is made. A socket that is not closed is left as it is (the caller closes it).
    void Connect();
    void Close();
    // Close, when the socket is not closed already.
    void CloseIfOpen();
    // Writes the bytes; throws PlatformError(SocketNotConnected) when the socket is not
    // connected.
    void SendData(const QByteArray &bytes);
    // Every byte received and not yet taken; or at most `maxBytes` of them.
    QByteArray GetData();
    QByteArray GetData(qint64 maxBytes);
    qint64 BytesReceived() const;
    // Waits at most `ms` for what was sent to leave, without serving any other event.
    bool flush(int ms);

Q_SIGNALS:
    // The connection is made (the control's Connect event).
    void connectEvent();
    // Bytes arrived.
    void dataArrival(qint64 bytesTotal);

private:
    QTcpSocket *m_socket = nullptr;
    bool m_failed = false;
};
