// switchsim: a switch console (a box of keys and lamps) on a pseudo-terminal, for tests and
// demonstrations.
//
//   switchsim
//
// The first line on standard output is "PTY /dev/pts/N", the device the host opens as the
// switch console's port. Then one line for each thing that crosses the line:
//   LAMP A C1 C2     a lamp message from the host: address and two cadences, in decimal
//   BAD B ...        bytes that make no lamp message (a frame cut short, a stray byte)
//   KEY B ...        key bytes sent to the host
//   TAKEN            the host has read every key byte sent so far
//
// Commands, one a line, on standard input:
//   key N [N ...]    sends the key codes N (0 to 255) to the host, all in one write
//   dump             prints "CADENCES" and the last cadences of each address, "A:C1,C2"
//   quit             ends the program (so does the end of standard input)

#include "tools/podsim/ptyline.h"
#include "tools/switchsim/switchframer.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

void printLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

constexpr qsizetype CommandLimit = 4096;

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("switchsim"));

    PtyLine line;
    QString error;
    if (!line.open(&error)) {
        std::fprintf(stderr, "switchsim: %s\n", qPrintable(error));
        return 2;
    }

    // A descriptor of the host's side of the line of our own: what waits on it is what the host
    // has not read yet.
    const int hostSide =
        ::open(line.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (hostSide < 0) {
        std::fprintf(stderr, "switchsim: cannot open %s\n", qPrintable(line.slavePath()));
        return 2;
    }
    QTimer takenPoll;
    takenPoll.setInterval(2);
    QObject::connect(&takenPoll, &QTimer::timeout, &app, [&] {
        int waiting = 0;
        if (::ioctl(hostSide, FIONREAD, &waiting) == 0 && waiting == 0) {
            takenPoll.stop();
            printLine("TAKEN");
        }
    });

    SwitchFramer framer;
    QObject::connect(&line, &PtyLine::received, &app, [&framer](const QByteArray &bytes) {
        for (const SwitchFramer::Event &event : framer.feed(bytes))
            printLine(describeEvent(event));
    });

    QByteArray input;
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, &app, [&] {
        char chunk[1024];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            stdinNotifier.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        input.append(chunk, n);
        qsizetype end;
        while ((end = input.indexOf('\n')) >= 0) {
            const QByteArray text = input.left(end).simplified();
            input.remove(0, end + 1);
            if (text.isEmpty())
                continue;
            const QList<QByteArray> words = text.split(' ');
            if (const std::optional<QByteArray> keys = parseKeyCommand(words)) {
                QByteArray echo = "KEY";
                for (const char c : *keys)
                    echo += ' ' + QByteArray::number(quint8(c));
                line.send(*keys);
                printLine(echo);
                takenPoll.start();
            } else if (words == QList<QByteArray>{"dump"}) {
                printLine(describeCadences(framer.lastCadences()));
            } else if (words == QList<QByteArray>{"quit"}) {
                QCoreApplication::quit();
                return;
            } else {
                printLine("ERR unknown command: " + text);
            }
        }
        if (input.size() > CommandLimit) {
            input.clear();
            printLine("ERR line too long");
        }
    });

    printLine("PTY " + line.slavePath().toLocal8Bit());
    return app.exec();
}
