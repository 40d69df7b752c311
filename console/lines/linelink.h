#pragma once

#include <QByteArray>
#include <QtGlobal>

// What the line display and call control ask of the server link: the TCP socket's sender and
// the server's object on the bus. The main window wires the link's own; until it does, the
// socket is not connected and there is no server object.
class LineLink {
public:
    virtual ~LineLink() = default;

    // `CheckWinsPort`: takes in any bytes already received, before a send.
    virtual void CheckWinsPort() = 0;
    // `Winsock1.SendData`: the bytes, one send. Throws PlatformError(SocketNotConnected) while
    // the socket is not connected, another error when the send fails.
    virtual void SendData(const QByteArray &bytes) = 0;
    // `SerialInputObject.CallerDataServer(Linenumber, StudGrp) = text`: a call to the server's
    // object, during which other events may run. Throws when it fails.
    virtual void SetCallerDataServer(qint16 Linenumber, qint16 StudGrp, const QByteArray &text) = 0;
    // `SerialInputObject.InputSerialPort(StudGrp) = text` and
    // `SerialInputObject.SetNextCall(TheNextCallValue, TheMessageGroupVal)`: calls to the
    // server's object, as above. A link without them has no server object.
    virtual void SetInputSerialPort(qint16 StudGrp, const QByteArray &text);
    virtual void SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal);
};

class Cuebird;

// The main window's own link: its socket `Winsock1` with the link's `CheckWinsPort`, and
// Linehub's SerialInput while the bus link holds it.
class WindowLineLink final : public LineLink {
public:
    explicit WindowLineLink(Cuebird &window) : m_window(window) {}
    void CheckWinsPort() override;
    void SendData(const QByteArray &bytes) override;
    void SetCallerDataServer(qint16 Linenumber, qint16 StudGrp, const QByteArray &text) override;
    void SetInputSerialPort(qint16 StudGrp, const QByteArray &text) override;
    void SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal) override;

private:
    Cuebird &m_window;
};
