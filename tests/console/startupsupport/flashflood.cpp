// flashflood <pushes a second> <seconds>
//
// A server standing in for Linehub that floods one console with flash-message pushes. It
// listens on 127.0.0.1 and prints "port N"; it answers the console's login without
// credentials, answers the registration burst's last packet with a line status table, and
// then pushes flash messages (kind 135, studio group 1, a 30-character text each) at the rate
// given for the seconds given. Every time request of the console is answered at once and
// printed as "time MS", the milliseconds since the flood began; "flood" and "done N" (the
// pushes sent) mark the flood's start and end. It ends when the console goes.
//
// Running in a process of its own, it keeps its rate however busy the console is, and what the
// console does not take waits here, not in the console.
#include "common/commandpacket.h"
#include "common/datetimetext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

CommandPacket packet(PacketKind kind, const QByteArray &buffer, quint8 group = PacketNone)
{
    CommandPacket p;
    p.setKind(kind);
    p.GroupNo = group;
    p.Buffer = buffer;
    return p;
}

// The flash message numbered `n`: white on the window text colour, 30 characters shown.
QByteArray push(qint64 n)
{
    const QByteArray text = "Flood " + QByteArray::number(n).rightJustified(24, '0');
    return BuildPacket(
        packet(PacketKind::FlashMessagePush, "16777215\x02-2147483640\x02Sam\x03" + text, 1));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: flashflood <pushes a second> <seconds>\n", stderr);
        return 2;
    }
    const qint64 rate = args.at(1).toLongLong();
    const qint64 seconds = args.at(2).toLongLong();

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    say("port " + QByteArray::number(server.serverPort()));

    QTcpSocket *console = nullptr;
    PacketReceiver receiver;
    QElapsedTimer clock;
    QTimer pump;
    pump.setTimerType(Qt::PreciseTimer);
    pump.setInterval(5);
    qint64 sent = 0;

    QObject::connect(&pump, &QTimer::timeout, [&] {
        const qint64 elapsed = clock.elapsed();
        const qint64 due = std::min(elapsed, seconds * 1000) * rate / 1000;
        QByteArray bytes;
        for (; sent < due; ++sent)
            bytes += push(sent);
        if (!bytes.isEmpty())
            console->write(bytes);
        if (elapsed >= seconds * 1000) {
            pump.stop();
            say("done " + QByteArray::number(sent));
        }
    });

    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        if (console) {
            socket->deleteLater();
            return;
        }
        console = socket;
        QObject::connect(console, &QTcpSocket::disconnected, &app, &QCoreApplication::quit);
        QObject::connect(console, &QTcpSocket::readyRead, [&] {
            receiver.append(console->readAll());
            while (std::optional<CommandPacket> p = receiver.next()) {
                switch (p->kind()) {
                case PacketKind::PasswordARequest: {
                    CommandPacket reply = packet(PacketKind::PasswordAReply, "XX", 0);
                    reply.AltInfo = 'F';
                    console->write(BuildPacket(reply));
                    break;
                }
                case PacketKind::ModeNotice:
                    console->write(BuildPacket(packet(PacketKind::LineStatusTable, "F00", 1)));
                    if (!clock.isValid()) {
                        clock.start();
                        pump.start();
                        say("flood");
                    }
                    break;
                case PacketKind::TimeSyncRequest:
                    say("time " + QByteArray::number(clock.isValid() ? clock.elapsed() : -1));
                    console->write(BuildPacket(packet(
                        PacketKind::TimeSyncReply, FormatDateTime(QDateTime::currentDateTime()))));
                    break;
                default:
                    break;
                }
            }
        });
    });
    return app.exec();
}
