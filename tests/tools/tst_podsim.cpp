// The simulator program as a host meets it: a serial port on a pseudo-terminal.

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <time.h>

namespace {

// In milliseconds, and for one wait at a time: a test with several waits may take a multiple of
// it.
constexpr int Timeout = 10000;

// One running podsim, with everything it has printed so far.
class Podsim {
public:
    // Runs also when a failed check returns early from a test. SIGTERM comes first, as podsim then
    // removes its link (see endsOnSigterm()); SIGKILL follows if it has not ended in time.
    ~Podsim()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(Timeout))
                process.kill();
        }
    }

    // Starts it and waits for the "PTY <path>" line; returns the path, empty on failure.
    QString start(const QStringList &arguments)
    {
        const QString program = qEnvironmentVariable("LH_BUILD_DIR") + "/tools/podsim/podsim";
        if (!QFileInfo(program).isExecutable())
            return {};
        process.start(program, arguments);
        if (!process.waitForStarted(Timeout) || !waitForLinePrefix("PTY "))
            return {};
        // The line is complete by now, as waitForLinePrefix() waits for its newline: "PTY
        // /dev/pts/5" gives "/dev/pts/5". The output itself is not cut, so later searches still
        // see this line.
        const QByteArray first = output.left(output.indexOf('\n'));
        return QString::fromLocal8Bit(first.mid(4));
    }

    // Finds whole lines only: the newline after it keeps a half-read line, or a longer one with
    // the same start, from matching. The first test covers the very first line, which has no
    // newline before it. Output is kept, so a line printed long ago matches too, and waiting twice
    // for the same text does not wait for a second one.
    bool hasLine(const QByteArray &line)
    {
        output += process.readAllStandardOutput();
        return output.startsWith(line + '\n') || output.contains('\n' + line + '\n');
    }

    bool waitForLine(const QByteArray &line)
    {
        QDeadlineTimer deadline(Timeout);
        while (!hasLine(line)) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            // Short steps, so that the deadline and the end of the process are noticed soon even
            // when nothing is printed.
            process.waitForReadyRead(100);
        }
        return true;
    }

    void command(const QByteArray &line)
    {
        process.write(line + '\n');
        process.waitForBytesWritten(Timeout);
    }

    QProcess process;
    QByteArray output;

private:
    // The prefix has to open the whole output, not just some line of it: anything podsim printed
    // before it would make the start fail. A single read may bring part of a line, hence the wait
    // for the newline.
    bool waitForLinePrefix(const QByteArray &prefix)
    {
        QDeadlineTimer deadline(Timeout);
        while (!(output.startsWith(prefix) && output.contains('\n'))) {
            if (deadline.hasExpired() || !process.waitForReadyRead(Timeout))
                return false;
            output += process.readAllStandardOutput();
        }
        return true;
    }
};

// This clock is common to the machine's processes and is not moved when the time of day is set, so
// readings from two programs can be compared. 2 s and 5 ns give 2,000,000,005.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

bool openPort(QSerialPort &port, const QString &path)
{
    port.setPortName(path);
    // With its start and stop bits a byte takes 10 bits here, so a three-byte message takes 30 /
    // 1200 s = 25 ms on a real line.
    port.setBaudRate(QSerialPort::Baud1200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    return port.open(QIODevice::ReadWrite);
}

// Reads until at least count bytes have come, or the time-out passes.
QByteArray readAtLeast(QSerialPort &port, qsizetype count)
{
    // The result may be longer than `count`, as it takes whatever has come, and shorter after a
    // time-out. Callers compare it whole, so surplus bytes fail a test just as missing ones do.
    QByteArray got = port.readAll();
    QDeadlineTimer deadline(Timeout);
    while (got.size() < count && !deadline.hasExpired()) {
        port.waitForReadyRead(100);
        got += port.readAll();
    }
    return got;
}

// The default size fits the messages of a letter and two digits; a longer answer needs its own
// size, or its rest turns up in the next one.
QByteArray ask(QSerialPort &port, const QByteArray &message, qsizetype answerSize = 3)
{
    port.write(message);
    port.waitForBytesWritten(Timeout);
    return readAtLeast(port, answerSize);
}

QByteArray controlReply(QLocalSocket &socket, const QByteArray &command)
{
    socket.write(command + '\n');
    socket.waitForBytesWritten(Timeout);
    QDeadlineTimer deadline(Timeout);
    while (!socket.canReadLine() && !deadline.hasExpired())
        socket.waitForReadyRead(100);
    // The newline goes with trimmed(). If nothing came in time the result is empty, which equals
    // none of the expected replies.
    return socket.readLine().trimmed();
}

} // namespace

class TestPodsim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostExchange_data();
    void hostExchange();
    void hostClosesAndReopens();
    void stampsTheLastByteOfEachMessage();
    void silentUntilToldOtherwise();
    void controlSocketAndLink();
    void endsOnSigterm();
    void endsOnEndOfInput();
    void helpListsTheCommands();
};

void TestPodsim::hostExchange_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("instant") << QStringList();
    QTest::newRow("at line pace") << QStringList{"--pace"};
}

void TestPodsim::hostExchange()
{
    QFETCH(QStringList, arguments);
    Podsim sim;
    const QString path = sim.start(arguments);
    QVERIFY2(!path.isEmpty(), "podsim did not start or print its port");
    QVERIFY2(path.startsWith("/dev/pts/"), qPrintable(path));

    QSerialPort port;
    QVERIFY2(openPort(port, path), qPrintable(port.errorString()));

    // The next answer is compared whole, so the 20 bytes asked for must reach to the end of this
    // reply: at line pace a rest would still be arriving and would be taken for the start of
    // "F05".
    const QByteArray reply = ask(port, "M", 20);
    QVERIFY2(reply.size() >= 20, reply.constData());
    QVERIFY(reply.contains("Line monitor ON"));

    QCOMPARE(ask(port, "Q05"), QByteArray("F05"));
    QCOMPARE(ask(port, "N05"), QByteArray("N05"));
    // The same question as before, now answered with N: the "N05" in between was not just echoed
    // but changed the state.
    QCOMPARE(ask(port, "Q05"), QByteArray("N05"));

    // Commands count ports from 1, messages on the line from 0: "ring 3" comes out as R02.
    sim.command("ring 3");
    QCOMPARE(readAtLeast(port, 3), QByteArray("R02"));

    // RX lines show what podsim got from the host, TX lines what it sent. The earlier N05 appears
    // as both, the ring as TX alone. The order of these checks does not matter, as the output is
    // kept.
    QVERIFY(sim.waitForLine("RX M"));
    QVERIFY(sim.waitForLine("RX N05"));
    QVERIFY(sim.waitForLine("TX N05"));
    QVERIFY(sim.waitForLine("TX R02"));
}

void TestPodsim::hostClosesAndReopens()
{
    Podsim sim;
    const QString path = sim.start({"--type", "2"});
    QVERIFY(!path.isEmpty());

    QSerialPort port;
    QVERIFY(openPort(port, path));
    QCOMPARE(ask(port, "C25"), QByteArray("C25"));
    port.close();

    // The Pod keeps its line across the host's closing: no hang-up, state kept.
    QVERIFY(openPort(port, path));
    QVERIFY(ask(port, "M", 20).contains("Line monitor ON"));
    QCOMPARE(ask(port, "Q25"), QByteArray("C25"));
    QVERIFY(sim.process.state() == QProcess::Running);
}

void TestPodsim::stampsTheLastByteOfEachMessage()
{
    Podsim sim;
    const QString path = sim.start({"--pace", "--stamp"});
    QVERIFY(!path.isEmpty());
    QSerialPort port;
    QVERIFY(openPort(port, path));

    // Read before the commands go out, as `after` is read once both stamps are in, so the two
    // enclose the moments of sending.
    const qint64 before = monotonicNs();
    sim.command("state 3 N");
    sim.command("state 4 S");
    QCOMPARE(readAtLeast(port, 6), QByteArray("N02S03"));

    // One line per message, in the order they left, timed on the clock this test reads.
    QDeadlineTimer deadline(Timeout);
    QList<QByteArray> stamps;
    while (stamps.size() < 2 && !deadline.hasExpired()) {
        sim.process.waitForReadyRead(100);
        sim.output += sim.process.readAllStandardOutput();
        // The list is built anew from the whole output in each round; without the clearing, a line
        // seen in one round would be counted again in the next.
        stamps.clear();
        for (const QByteArray &line : sim.output.split('\n')) {
            if (line.startsWith("SENT "))
                stamps << line;
        }
    }
    QCOMPARE(stamps.size(), 2);
    const qint64 after = monotonicNs();
    qint64 previous = before;
    for (const QByteArray &expected : {QByteArray("N02"), QByteArray("S03")}) {
        // A stamp has three words: "SENT", the time in nanoseconds and the message.
        const QList<QByteArray> words = stamps.takeFirst().split(' ');
        QCOMPARE(words.size(), 3);
        QCOMPARE(words[2], expected);
        bool ok = false;
        const qint64 ns = words[1].toLongLong(&ok);
        QVERIFY(ok);
        QVERIFY2(ns >= previous && ns <= after, words[1].constData());
        // Makes each stamp the lower bound of the next: N02 must not be later than S03.
        previous = ns;
    }
}

void TestPodsim::silentUntilToldOtherwise()
{
    Podsim sim;
    const QString path = sim.start({"--silent"});
    QVERIFY(!path.isEmpty());

    QSerialPort port;
    QVERIFY(openPort(port, path));
    // Not ask(), which would wait its full time-out for an answer that is not to come.
    port.write("M");
    QVERIFY(port.waitForBytesWritten(Timeout));
    // Needed before "silent off": until this line is seen, the "M" may still be under way and
    // could arrive after the Pod has begun to answer.
    QVERIFY(sim.waitForLine("RX M"));

    sim.command("silent off");
    // Standard input and the serial line are two channels: wait until the command has been
    // taken (its "dump" answer comes after it) before asking on the line.
    sim.command("dump");
    QDeadlineTimer deadline(Timeout);
    while (!sim.output.contains("STATUS ") && !deadline.hasExpired()) {
        sim.process.waitForReadyRead(100);
        sim.output += sim.process.readAllStandardOutput();
    }
    QVERIFY(sim.output.contains("STATUS "));
    // Had the Pod answered "M", its reply would come before this.
    QCOMPARE(ask(port, "Q01"), QByteArray("F01"));
}

void TestPodsim::controlSocketAndLink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString control = dir.filePath("podsim.ctl");
    const QString link = dir.filePath("COM3");

    Podsim sim;
    const QString path = sim.start({"--type", "3", "--control", control, "--link", link});
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(link).symLinkTarget(), path);
    // With a control socket, the end of standard input does not end it.
    sim.process.closeWriteChannel();

    QLocalSocket socket;
    socket.connectToServer(control);
    QVERIFY(socket.waitForConnected(Timeout));

    QSerialPort port;
    QVERIFY2(openPort(port, link), qPrintable(port.errorString()));
    QCOMPARE(controlReply(socket, "state 6 H"), QByteArray("OK"));
    QCOMPARE(readAtLeast(port, 3), QByteArray("H05"));
    // Unlike "state" and "ring", "key" takes the number as it stands on the line: 05 gives U05,
    // not U04.
    QCOMPARE(controlReply(socket, "key 05"), QByteArray("OK"));
    QCOMPARE(readAtLeast(port, 3), QByteArray("U05"));
    QCOMPARE(controlReply(socket, "ring 7"), QByteArray("ERR port must be 1 to 6"));
    // One letter and number for each of the six ports of this type. Port 6 shows the H set above,
    // and neither the key nor the refused ring has changed a state.
    QCOMPARE(controlReply(socket, "dump"), QByteArray("STATUS F00F01F02F03F04H05"));
    QVERIFY(sim.process.state() == QProcess::Running);

    QCOMPARE(controlReply(socket, "quit"), QByteArray("OK"));
    QVERIFY(sim.process.waitForFinished(Timeout));
    QCOMPARE(sim.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process.exitCode(), 0);
    // Asks about the link itself: exists() follows a link, so it would also be false for one left
    // behind that points to a vanished terminal.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!QFileInfo::exists(control));
}

void TestPodsim::endsOnSigterm()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("COM1");

    Podsim sim;
    QVERIFY(!sim.start({"--link", link}).isEmpty());
    QVERIFY(QFileInfo(link).isSymLink());

    sim.process.terminate();
    QVERIFY(sim.process.waitForFinished(Timeout));
    // A process that SIGTERM itself had ended would be reported as CrashExit, so this shows that
    // podsim handles the signal and leaves in its own way.
    QCOMPARE(sim.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestPodsim::endsOnEndOfInput()
{
    Podsim sim;
    QVERIFY(!sim.start({}).isEmpty());
    // The answer shows that podsim is up and reading its commands before its input is closed.
    // Without a --type it has ten ports, numbered 00 to 09.
    sim.command("dump");
    QVERIFY(sim.waitForLine("STATUS F00F01F02F03F04F05F06F07F08F09"));

    sim.process.closeWriteChannel();
    QVERIFY(sim.process.waitForFinished(Timeout));
    QCOMPARE(sim.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process.exitCode(), 0);
}

void TestPodsim::helpListsTheCommands()
{
    QProcess process;
    // Run directly, as Podsim::start() takes the start for failed unless a "PTY" line comes first.
    process.start(qEnvironmentVariable("LH_BUILD_DIR") + "/tools/podsim/podsim", {"--help"});
    QVERIFY(process.waitForFinished(Timeout));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QByteArray help = process.readAllStandardOutput();
    QVERIFY2(help.contains("--type <type>"), help);
    // The newline and two spaces before a form, and the space after it, ask for an entry at the
    // start of a line with more text behind it; a mention within a sentence does not count.
    for (const char *form : {"ring NN", "state NN L", "key CC", "send TEXT", "garbage N",
                             "silent on|off", "dump", "quit"})
        QVERIFY2(help.contains(QByteArray("\n  ") + form + ' '), form);
}

// Processes, sockets and serial ports need no GUI, so the test also runs without a display.
QTEST_GUILESS_MAIN(TestPodsim)
#include "tst_podsim.moc"
