// slow_reader: the built Linehub with a peer on the bus that writes well-formed caller data to
// lines 1 to 10 of studio 1 in turn, beside a TCP console of that studio that reads no faster
// than it is told: is the console kept, and does it get every line's newest caller data?
//
//   slow_reader [--seconds S] [--rate R] [--size B] [--read BPS] [--settle T]
//     S seconds (300) of R calls a second (20) of caller data of B bytes (32767, the most a push
//     carries) each, the console reading BPS bytes a second (131072); afterwards at most T seconds
//     (60) for the newest of every line to arrive.
//
// Every 10 s a line tells what the console has read and been pushed and what the peer was
// answered. The last line says whether the console was kept and when after the peer's last
// call every line showed its newest caller data; the exit status is 0 when both hold.
// Linehub runs with its trace on (LHDebug.txt in its folder, kept when --keep is given).
#include "tests/server/slowsocket.h"
#include "tests/server/tcpconsole.h"
#include "tests/support/linkprobes.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/engine/serversettings.h"

#include "platform/eventwait.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {
constexpr int Lines = 10;

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

struct Options {
    int seconds = 300;
    int rate = 20;
    int size = 32767;
    qint64 readPerSecond = 128 * 1024;
    int settle = 60;
    bool keep = false;
};

// Caller data as a console makes it: the sender's identity and ten fields, each ended by code 2,
// of `size` bytes in all; the name field carries the call's number.
QByteArray callerData(qint64 number, int line, int size)
{
    QByteArray data = " 31337\x02" + QByteArray::number(number) + '\x02';
    const int rest = qMax(0, size - int(data.size()) - 9);
    for (int field = 2; field <= 10; ++field) {
        const int width = rest / 9 + (field == 10 ? rest % 9 : 0);
        data += QByteArray(width, char('a' + (number + line + field) % 26)) + '\x02';
    }
    return data;
}

// The console's side: logged in and registered for studio 1, it takes at most its share of
// bytes straight from its socket every 100 ms, with small system buffers.
class SlowConsole {
public:
    explicit SlowConsole(qint64 perSecond) : socket_(perSecond / 10, 100, 16384)
    {
        socket_.onPacket = [this](const CommandPacket &packet) { take(packet); };
    }

    bool open(quint16 port) { return socket_.openFor(port, 1, 30000); }

    bool lost() const { return socket_.closed(); }
    qint64 bytesRead() const { return socket_.bytesRead(); }
    qint64 callerDataPushes() const { return callerData_; }
    // The call number of the newest caller data pushed for `line` (1-based), -1 for none.
    qint64 newest(int line) const { return newest_.value(line, -1); }
    // Pushes of a line that came after a newer one.
    int outOfOrder() const { return outOfOrder_; }

private:
    void take(const CommandPacket &packet)
    {
        if (packet.kind() != PacketKind::CallerDataPush || packet.Buffer.isEmpty())
            return;
        ++callerData_;
        const int line = packet.LineNo + 1;
        const qint64 number = packet.Buffer.split('\x02').value(1).toLongLong();
        if (number < newest_.value(line, -1))
            ++outOfOrder_;
        newest_.insert(line, number);
    }

    SlowSocket socket_;
    QHash<int, qint64> newest_;
    qint64 callerData_ = 0;
    int outOfOrder_ = 0;
};

int run(const Options &o)
{
    PrivateBus bus;
    if (!bus.start()) {
        say(QStringLiteral("FAIL the bus daemon"));
        return 2;
    }
    PodsimProcess pod;
    const QString device = pod.start();
    QTemporaryDir dir;
    dir.setAutoRemove(!o.keep);
    QTemporaryDir runtime;
    writeSeedConfig(dir.filePath(QStringLiteral("StudioConfig.mdb")), simpleConfig(5));
    ServerSettingsRecord settings;
    settings.ListenPort = freeTcpPort();
    settings.PasswordRequired = false;
    writeServerSettings(dir.filePath(QStringLiteral("Linehub.inf")), settings);
    QProcessEnvironment env = bus.childEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LINEHUB_DIR"), dir.path());
    env.insert(QStringLiteral("LH_PROMPT_LOG"), dir.filePath(QStringLiteral("prompts.log")));
    env.insert(QStringLiteral("COM5"), device);
    QProcess linehub;
    linehub.setProcessEnvironment(env);
    linehub.setWorkingDirectory(dir.path());
    linehub.setProcessChannelMode(QProcess::ForwardedChannels);
    linehub.start(buildPath(QStringLiteral("server/linehub")), {QStringLiteral("D")});
    QDBusConnection peer = bus.connect(QStringLiteral("peer"));
    if (device.isEmpty() || !linehub.waitForStarted(10000) ||
        !waitUntil(
            [&] {
                return peer.interface()
                    ->isServiceRegistered(QStringLiteral("Linehub.Server"))
                    .value();
            },
            30000) ||
        !waitUntil([&] { return listening(settings.ListenPort); }, 30000) ||
        !pod.waitForReceived("M", 1, 30000)) {
        say(QStringLiteral("FAIL Linehub did not serve"));
        return 2;
    }
    SlowConsole console(o.readPerSecond);
    if (!console.open(settings.ListenPort)) {
        say(QStringLiteral("FAIL the TCP console's login and registration"));
        return 2;
    }
    say(QStringLiteral("START %1 s, %2 calls a second of %3 bytes, the console reading %4 "
                       "bytes a second")
            .arg(o.seconds)
            .arg(o.rate)
            .arg(o.size)
            .arg(o.readPerSecond));

    // The peer: one call every 1/rate s, lines 1 to 10 in turn, each call numbered.
    qint64 calls = 0;
    qint64 answered = 0;
    QStringList errors;
    QHash<int, qint64> sent;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1000 / qMax(1, o.rate));
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const int line = int(calls % Lines) + 1;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("Linehub.Server"), QStringLiteral("/Linehub/SerialInput"),
            QStringLiteral("Linehub.SerialInput"), QStringLiteral("SetCallerDataServer"));
        call.setArguments({QVariant::fromValue(qint16(line)), QVariant::fromValue(qint16(1)),
                           QVariant(callerData(calls, line, o.size))});
        sent.insert(line, calls);
        ++calls;
        auto *watcher = new QDBusPendingCallWatcher(peer.asyncCall(call, 30000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&, watcher] {
            watcher->deleteLater();
            if (watcher->isError())
                errors << watcher->error().name() + QLatin1Char(' ') + watcher->error().message();
            else
                ++answered;
        });
    });
    QElapsedTimer clock;
    clock.start();
    beat.start();
    QTimer report;
    report.setInterval(10000);
    QObject::connect(&report, &QTimer::timeout, [&] {
        say(QStringLiteral("%1 s: console %2, read %3 KiB, %4 caller data pushes, %5 out of "
                           "order; peer %6 calls, %7 answered, %8 errors")
                .arg(clock.elapsed() / 1000)
                .arg(console.lost() ? QStringLiteral("LOST") : QStringLiteral("kept"))
                .arg(console.bytesRead() / 1024)
                .arg(console.callerDataPushes())
                .arg(console.outOfOrder())
                .arg(calls)
                .arg(answered)
                .arg(errors.size()));
    });
    report.start();
    waitUntil([&] { return console.lost(); }, qint64(o.seconds) * 1000);
    beat.stop();
    report.stop();
    const qint64 stormMs = clock.elapsed();

    // Every line's newest: the last call made for it.
    const auto allNewest = [&] {
        for (int line = 1; line <= Lines; ++line) {
            if (console.newest(line) != sent.value(line, -1))
                return false;
        }
        return true;
    };
    QElapsedTimer settle;
    settle.start();
    const bool newest =
        waitUntil([&] { return console.lost() || allNewest(); }, qint64(o.settle) * 1000) &&
        allNewest();
    const qint64 settleMs = settle.elapsed();
    waitUntil([&] { return answered + errors.size() == calls; }, 30000);
    QFile trace(dir.filePath(QStringLiteral("LHDebug.txt")));
    const QByteArray traced = trace.open(QIODevice::ReadOnly) ? trace.readAll() : QByteArray();
    const bool closed = traced.contains("does not read; connection closed");
    const bool kept = !console.lost() && !closed;
    say(QStringLiteral("END after %1 s: console %2, read %3 KiB (%4 KiB/s), %5 caller data "
                       "pushes, %6 out of order; peer %7 calls, %8 answered, %9 errors%10")
            .arg(stormMs / 1000)
            .arg(kept ? QStringLiteral("kept") : QStringLiteral("CLOSED"))
            .arg(console.bytesRead() / 1024)
            .arg(console.bytesRead() / 1024 / qMax<qint64>(1, (stormMs + settleMs) / 1000))
            .arg(console.callerDataPushes())
            .arg(console.outOfOrder())
            .arg(calls)
            .arg(answered)
            .arg(errors.size())
            .arg(errors.isEmpty() ? QString()
                                  : QStringLiteral(" (first: %1)").arg(errors.first())));
    say(newest ? QStringLiteral("NEWEST every line's newest caller data arrived %1 ms after the "
                                "peer's last call")
                     .arg(settleMs)
               : QStringLiteral("NEWEST MISSING: not every line got its newest caller data"));
    if (o.keep)
        say(QStringLiteral("FOLDER %1").arg(dir.path()));
    linehub.terminate();
    if (!linehub.waitForFinished(10000))
        linehub.kill();
    return kept && newest && console.outOfOrder() == 0 && errors.isEmpty() ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("LH_BUILD_DIR"))
        qputenv("LH_BUILD_DIR", QByteArray(LH_BUILD_DIR));
    Options o;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype k = 0; k < args.size(); ++k) {
        const QString &a = args.at(k);
        const int value = args.value(k + 1).toInt();
        if (a == QLatin1String("--keep")) {
            o.keep = true;
            continue;
        }
        if (a == QLatin1String("--seconds"))
            o.seconds = value;
        else if (a == QLatin1String("--rate"))
            o.rate = value;
        else if (a == QLatin1String("--size"))
            o.size = value;
        else if (a == QLatin1String("--read"))
            o.readPerSecond = value;
        else if (a == QLatin1String("--settle"))
            o.settle = value;
        else {
            std::fprintf(stderr, "usage: slow_reader [--seconds S] [--rate R] [--size B] "
                                 "[--read BPS] [--settle T] [--keep]\n");
            return 2;
        }
        ++k;
    }
    return run(o);
}
