#pragma once

#include "common/commandpacket.h"
#include "console/lines/linelink.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// A server link that keeps what a console sends: the packets written on the socket (cut as
// a receiver cuts them, and as bytes) and the calls to the server's object on the bus, in the
// order made ("InputSerialPort(1, C05)", "SetNextCall(4, 1)"). `failWith` makes every send
// and bus call fail with that error; `duringCall` runs inside each call.
class RecordingLink : public LineLink {
public:
    void CheckWinsPort() override { ++checks; }
    void SendData(const QByteArray &bytes) override
    {
        ++attempts;
        if (duringCall)
            duringCall();
        if (failWith)
            throw PlatformError(*failWith, failure);
        wires.append(bytes);
        PacketReceiver cut;
        cut.append(bytes);
        while (const std::optional<CommandPacket> packet = cut.next())
            packets.append(*packet);
    }
    void SetCallerDataServer(qint16 Linenumber, qint16 StudGrp, const QByteArray &text) override
    {
        call(QStringLiteral("CallerDataServer(%1, %2, %3)")
                 .arg(Linenumber)
                 .arg(StudGrp)
                 .arg(QString::fromLatin1(text)));
    }
    void SetInputSerialPort(qint16 StudGrp, const QByteArray &text) override
    {
        call(QStringLiteral("InputSerialPort(%1, %2)").arg(StudGrp).arg(QString::fromLatin1(text)));
    }
    void SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal) override
    {
        call(QStringLiteral("SetNextCall(%1, %2)").arg(TheNextCallValue).arg(TheMessageGroupVal));
    }

    // The Buffer texts of the packets sent, with the kind in front ("4:N", "8:").
    QStringList buffers() const
    {
        QStringList out;
        for (const CommandPacket &p : packets)
            out << QStringLiteral("%1:%2").arg(p.CMD).arg(QString::fromLatin1(p.Buffer));
        return out;
    }
    void clear()
    {
        wires.clear();
        packets.clear();
        calls.clear();
        attempts = 0;
        checks = 0;
    }

    QList<QByteArray> wires;
    QList<CommandPacket> packets;
    QStringList calls;
    int attempts = 0;
    int checks = 0;
    std::optional<ErrorCode> failWith;
    QString failure = QStringLiteral("Out of buffer space");
    std::function<void()> duringCall;

private:
    void call(const QString &text)
    {
        ++attempts;
        if (duringCall)
            duringCall();
        if (failWith)
            throw PlatformError(*failWith, failure);
        calls.append(text);
    }
};
