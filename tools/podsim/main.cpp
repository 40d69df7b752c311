// podsim: a Pod on a pseudo-terminal, for tests and demonstrations.
//
//   podsim [--type 1|2|3] [--silent] [--pace] [--stamp] [--control PATH] [--link PATH]
//
//   --type N        1, 2 or 3: a Pod with 10, 30 or 6 ports (default 1)
//   --silent        start silent: act on commands but answer nothing, not even "M"
//   --pace          send at the real pace of 1200 baud (about 8.3 ms a byte)
//   --stamp         also print "SENT <ns> <bytes>" once the last byte of each message
//                   sent to the host has been written, <ns> read on CLOCK_MONOTONIC
//                   right after that write (so other programs can time what follows)
//   --control PATH  also take control commands from local socket clients at PATH
//   --link PATH     make PATH a symbolic link to the port (removed at exit), so a
//                   host can be given a stable name, e.g. COM3=PATH
//
// The first line on standard output is "PTY /dev/pts/N", the device the host
// opens. Then one line for each thing that crosses the line: "RX <message>"
// from the host, "IGNORED <bytes>" for what the Pod could not use, "TX <bytes>"
// to the host (control bytes written as \r, \n, \t, \\, \xHH).
//
// Control commands, one a line, on standard input and on the control socket:
// ring NN, state NN L, key CC, send TEXT, garbage N, silent on|off, lose NN, dump, quit;
// --help lists them with what they do (PodConsole::usages).
// End of standard input ends the program too, unless --control is given.
// SIGTERM and SIGINT end it cleanly.

#include "tools/podsim/controlserver.h"
#include "tools/podsim/podconsole.h"
#include "tools/podsim/podsimulator.h"
#include "tools/podsim/ptyline.h"
#include "tools/podsim/textescape.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

void printLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void failAndExit(const QString &message)
{
    std::fprintf(stderr, "podsim: %s\n", qPrintable(message));
    std::exit(2);
}

// The symbolic link made for --link; only ever removes a link that still
// points at this program's port.
class PortLink {
public:
    bool make(const QString &path, const QString &target, QString *error)
    {
        const QFileInfo existing(path);
        if (existing.isSymLink()) {
            // Left over from an earlier run that did not end cleanly.
            QFile::remove(path);
        } else if (existing.exists()) {
            *error = QStringLiteral("%1 exists and is not a symbolic link").arg(path);
            return false;
        }
        if (!QFile::link(target, path)) {
            *error = QStringLiteral("cannot make the link %1").arg(path);
            return false;
        }
        m_path = path;
        m_target = target;
        return true;
    }
    ~PortLink()
    {
        if (!m_path.isEmpty() && QFileInfo(m_path).symLinkTarget() == m_target)
            QFile::remove(m_path);
    }

private:
    QString m_path;
    QString m_target;
};

} // namespace

int main(int argc, char **argv)
{
    // Signals arrive through a descriptor and are handled as ordinary events.
    // Blocked before anything else so no thread Qt may start can take them.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("podsim"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "A Pod on a pseudo-terminal. The first line on standard output is \"PTY /dev/pts/N\",\n"
        "the device a host opens (e.g. COM1=/dev/pts/N); then one line for each thing\n"
        "that crosses the line: \"RX\" from the host, \"TX\" to it, \"IGNORED\" for bytes\n"
        "the Pod could not use."));
    const QCommandLineOption helpOption = options.addHelpOption();
    const QCommandLineOption typeOption(QStringLiteral("type"),
                                        QStringLiteral("Pod type: 1, 2 or 3 (10, 30 or 6 ports)."),
                                        QStringLiteral("type"), QStringLiteral("1"));
    const QCommandLineOption silentOption(QStringLiteral("silent"),
                                          QStringLiteral("Start silent."));
    const QCommandLineOption paceOption(QStringLiteral("pace"),
                                        QStringLiteral("Send at the pace of 1200 baud."));
    const QCommandLineOption stampOption(
        QStringLiteral("stamp"), QStringLiteral("Print when the last byte of each message left."));
    const QCommandLineOption controlOption(QStringLiteral("control"),
                                           QStringLiteral("Take commands on a local socket."),
                                           QStringLiteral("path"));
    const QCommandLineOption linkOption(QStringLiteral("link"),
                                        QStringLiteral("Make a symbolic link to the port."),
                                        QStringLiteral("path"));
    options.addOptions(
        {typeOption, silentOption, paceOption, stampOption, controlOption, linkOption});
    // --help adds the commands; everything else (errors, --help-all) as Qt does it.
    options.parse(QCoreApplication::arguments());
    if (options.isSet(helpOption)) {
        // The options, then the commands the simulator takes while it runs.
        const QByteArray help =
            options.helpText().toLocal8Bit() + '\n' + PodConsole::usageText() +
            "End of standard input ends the program, unless --control is given;\n"
            "so does SIGTERM or SIGINT.\n";
        std::fwrite(help.constData(), 1, size_t(help.size()), stdout);
        return 0;
    }
    options.process(app);

    bool typeOk = false;
    const int type = options.value(typeOption).toInt(&typeOk);
    if (!typeOk || !PodSimulator::isValidType(type))
        failAndExit(QStringLiteral("--type must be 1, 2 or 3"));

    PodSimulator pod(type);
    pod.setSilent(options.isSet(silentOption));

    PtyLine line;
    line.setPaced(options.isSet(paceOption));
    QString error;
    if (!line.open(&error))
        failAndExit(error);

    if (options.isSet(stampOption)) {
        QObject::connect(&line, &PtyLine::sent, &app, [](const QByteArray &message, qint64 ns) {
            printLine("SENT " + QByteArray::number(ns) + ' ' + escapeBytes(message));
        });
    }

    PodConsole console(
        pod, [&line](const QByteArray &bytes) { line.send(bytes); }, printLine);
    QObject::connect(&line, &PtyLine::received, &app,
                     [&console](const QByteArray &bytes) { console.hostBytes(bytes); });

    const int signalFd = signalfd(-1, &endSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd < 0)
        failAndExit(QStringLiteral("signalfd failed"));
    QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [signalFd] {
        signalfd_siginfo info;
        while (::read(signalFd, &info, sizeof info) == ssize_t(sizeof info)) {
        }
        QCoreApplication::quit();
    });

    const bool controlled = options.isSet(controlOption);
    ControlServer control(console);
    QObject::connect(&control, &ControlServer::quitRequested, &app, &QCoreApplication::quit);
    if (controlled && !control.listen(options.value(controlOption), &error))
        failAndExit(
            QStringLiteral("cannot listen on %1: %2").arg(options.value(controlOption), error));

    // Last of the steps that may fail, so a failure leaves no link behind.
    PortLink link;
    if (options.isSet(linkOption) &&
        !link.make(options.value(linkOption), line.slavePath(), &error))
        failAndExit(error);

    QByteArray stdinBuffer;
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, &app, [&] {
        char chunk[CommandLineLimit];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            // Under --control the operator may have started it without input.
            stdinNotifier.setEnabled(false);
            if (!controlled)
                QCoreApplication::quit();
            return;
        }
        stdinBuffer.append(chunk, n);
        QList<QByteArray> lines;
        if (!takeCommandLines(stdinBuffer, lines))
            printLine("ERR line too long");
        for (const QByteArray &text : lines) {
            const PodConsole::Result result = console.command(text);
            if (!result.reply.isEmpty() && result.reply != "OK")
                printLine(result.reply);
            if (result.quit) {
                QCoreApplication::quit();
                return;
            }
        }
    });

    printLine("PTY " + line.slavePath().toLocal8Bit());
    const int status = app.exec();
    ::close(signalFd);
    return status;
}
