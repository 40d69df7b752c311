// democonsole --port N --group G [--host H]
//
// A console without a screen, for the demo: connects to Linehub, logs in without
// credentials (the server must have "&Password Required" off), registers for studio group G
// and prints every packet the server sends, one line each. Commands on standard input, one
// per line:
//   line L LETTER [ALT]   a line command for 0-based studio line L ("line 3 N 0")
//   global X|R            remote Next on or off
//   caller L TEXT         caller data for studio line L ("caller 3 Ann from Leeds")
//   flash TEXT            a flash message from "Demo"
//   next L                mark studio line L (0-based) as the next call; 255 clears it
//   quit
#include "common/commandpacket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTextStream>

#include <unistd.h>

namespace {
// Shared by main's handlers. The stream is buffered, so each print ends with a flush; otherwise a
// reader on a pipe would see packets late.
QTextStream out(stdout);

// Makes a packet buffer fit on one line: the separator bytes 2 and 3 become '|' and ';', and other
// bytes outside printable ASCII become two-digit hex, so byte 10 prints as \x0a. The result can't
// be turned back, because a real '|' or ';' looks the same as a separator.
QByteArray printable(const QByteArray &bytes)
{
    QByteArray text;
    for (char c : bytes) {
        if (c == '\x02')
            text += '|';
        else if (c == '\x03')
            text += ';';
        else if (uchar(c) < 32 || uchar(c) > 126)
            text += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            text += c;
    }
    return text;
}

// Label for the print-out only. Two numbers, 126 and 139, share one label, and an unlisted number
// falls back to "packet" instead of failing.
const char *kindName(quint8 cmd)
{
    switch (cmd) {
    case 126:
        return "login reply";
    case 127:
        return "line status";
    case 128:
        return "studio names";
    case 129:
        return "studio status";
    case 130:
        return "line times";
    case 131:
        return "Pod type";
    case 132:
        return "line names";
    case 133:
        return "caller data push";
    case 134:
        return "line status push";
    case 135:
        return "flash message push";
    case 136:
        return "next call push";
    case 139:
        return "login reply";
    case 142:
        return "server time";
    case 146:
        return "allowed groups";
    default:
        return "packet";
    }
}
} // namespace

// Everything after the setup runs as handlers on one event loop. They capture main's locals by
// reference, which holds because exec() returns before those locals go away.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("host"), QStringLiteral("Server address"),
                      QStringLiteral("host"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Server port"), QStringLiteral("port"),
                      QStringLiteral("2001")});
    parser.addOption({QStringLiteral("group"), QStringLiteral("Studio group"),
                      QStringLiteral("group"), QStringLiteral("1")});
    parser.process(app);
    // Text that isn't a number gives 0, and larger values keep only their low byte: 257 becomes
    // group 1.
    const quint8 group = quint8(parser.value(QStringLiteral("group")).toUInt());

    QTcpSocket socket;
    PacketReceiver receiver;
    // Every outgoing packet is built here, so all carry the same group. Callers pass 255 as the
    // line when the packet concerns no single line.
    auto send = [&](PacketKind kind, quint8 line, quint8 alt, const QByteArray &buffer) {
        CommandPacket packet;
        packet.setKind(kind);
        packet.LineNo = line;
        packet.GroupNo = group;
        packet.AltInfo = alt;
        packet.Console = 1;
        packet.Bank = 0;
        packet.Buffer = buffer;
        socket.write(BuildPacket(packet));
    };
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        out << "connected\n" << Qt::flush;
        send(PacketKind::PasswordARequest, 255, 255, {});
    });
    // TCP keeps no packet borders: one read may bring half a packet or several. The receiver holds
    // the bytes, and the loop takes out whatever is complete.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        receiver.append(socket.readAll());
        while (auto packet = receiver.next()) {
            out << "got " << packet->CMD << " " << kindName(packet->CMD) << " line "
                << packet->LineNo << " group " << packet->GroupNo << ": "
                << printable(packet->Buffer) << "\n"
                << Qt::flush;
            // Only this reply with 'F' starts the registration; any other login reply is just
            // printed.
            if (packet->CMD == quint8(PacketKind::PasswordAReply) && packet->AltInfo == 'F') {
                // The registration burst a console sends after an accepted login.
                send(PacketKind::StudioRegister, 255, 1, {});
                send(PacketKind::StudioListRequest, 255, 255, {});
                send(PacketKind::TimesRequest, 255, 255, {});
                send(PacketKind::PodTypeRequest, 255, 255, {});
                send(PacketKind::LineStatusRequest, 255, 255, {});
                send(PacketKind::LineNumbersRequest, 255, 255, {});
            }
        }
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &app, [] {
        out << "disconnected\n" << Qt::flush;
        QCoreApplication::exit(0);
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &app, [&] {
        out << "error " << socket.errorString() << "\n" << Qt::flush;
        QCoreApplication::exit(1);
    });

    // Holds an unfinished line between reads: after "next 3\nfla" the first command runs and "fla"
    // waits for the rest.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[1024];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // At end of input the descriptor stays readable, so the notifier would fire without pause
        // unless switched off. The console goes on printing packets.
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(chunk, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            const QList<QByteArray> words = line.split(' ');
            const QByteArray verb = words.value(0);
            // For "caller 3 Ann from Leeds" this is "3 Ann from Leeds"; the caller branch then
            // skips the line number and its space, which keeps the blanks inside the text.
            const QByteArray rest = line.mid(verb.size() + 1);
            if (verb == "line" && words.size() >= 3)
                send(PacketKind::PodCommandPost, quint8(words[1].toUInt()),
                     quint8(words.value(3, "255").toUInt()), words[2].left(1));
            else if (verb == "global" && words.size() >= 2)
                send(PacketKind::PodCommandPost, 255, 255, words[1].left(1));
            else if (verb == "caller" && words.size() >= 3)
                send(PacketKind::CallerDataPost, quint8(words[1].toUInt()), 255,
                     " democonsole\x02" + rest.mid(words[1].size() + 1) +
                         "\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02");
            else if (verb == "flash")
                send(PacketKind::FlashMessagePost, 255, 255,
                     "12632256\x02"
                     "0\x02"
                     "Demo\x03" +
                         rest);
            else if (verb == "next" && words.size() >= 2)
                send(PacketKind::NextCallPost, quint8(words[1].toUInt()), 255, {});
            else if (verb == "quit")
                socket.disconnectFromHost();
            else if (!line.isEmpty())
                out << "unknown command: " << line << "\n" << Qt::flush;
        }
    });

    // Returns at once; the connection is made inside exec(), with the handlers already in place.
    socket.connectToHost(parser.value(QStringLiteral("host")),
                         quint16(parser.value(QStringLiteral("port")).toUInt()));
    return QCoreApplication::exec();
}
