// A console on the bus that registers and then stops answering (hung, swapped out or hostile):
// the studio's other consoles, over TCP and on the bus, get every push within seconds while it
// is tried again, and it is given up with "Disconnected Lost User" in the operator log.
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/server/tcpconsole.h"
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"
#include "server/service/dbusclientcallback.h"
#include "server/service/dbusservice.h"

#include "platform/eventwait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

namespace {
// A line-status push follows the Pod's report after 5 ms; a few seconds are generous.
constexpr int PushBoundMs = 5000;
// Eleven tries of a second each, with their pauses, and the machine's load.
constexpr int GivenUpWithinMs = 60000;


struct Latency {
    qint64 tcpMs = -1;
    qint64 busMs = -1;
};
} // namespace

class SilentConsoleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void othersArePushedAsWithoutIt();

private:
    // Makes port 2 of the Pod report `letter` and measures how long each console waited for the
    // line-status push that shows it (-1: none came within a generous time).
    Latency push(char letter);
    // Linehub's trace of each peer it gave up, and why.
    QByteArray givenUpTrace() const;
    // How many unanswered calls to `name` Linehub made again without counting.
    int excusedTries(const QByteArray &name) const;

    PrivateBus bus_;
    std::unique_ptr<PodsimProcess> pod_;
    std::unique_ptr<LinehubHarness> harness_;
    std::unique_ptr<BusService> service_;
    Linehub *w_ = nullptr;
    std::unique_ptr<ConsoleProcess> silent_;
    std::unique_ptr<ConsoleProcess> working_;
    std::unique_ptr<TcpConsole> tcp_;
};

void SilentConsoleTest::initTestCase()
{
    QVERIFY(bus_.start());
    pod_ = std::make_unique<PodsimProcess>();
    const QString device = pod_->start();
    QVERIFY(!device.isEmpty());
    qputenv("COM5", device.toLocal8Bit());
    harness_ = std::make_unique<LinehubHarness>();
    writeSeedConfig(harness_->path(QStringLiteral("StudioConfig.mdb")), simpleConfig(5));
    service_ = std::make_unique<BusService>();
    QVERIFY(service_->start(bus_.connect(QStringLiteral("linehub"))));
    // Traced, so that a failure can tell which peer was given up and why.
    w_ = &harness_->start({QStringLiteral("D")});
    // Only what the test makes the Pod report reaches the server from now on.
    w_->pods()->QueryTimer->stop();
    QVERIFY(w_->pods()->isOpen(0));

    // Registered first, so every push of the studio is made to it before the others.
    silent_ = std::make_unique<ConsoleProcess>(bus_.childEnvironment());
    QVERIFY(silent_->start({QStringLiteral("--group"), QStringLiteral("1")}));
    QVERIFY(silent_->waitForLine("ADD true", 1, 30000));
    QVERIFY(silent_->waitForCalls(12, 30000));

    w_->setPasswordRequired(false);
    tcp_ = std::make_unique<TcpConsole>();
    QVERIFY(tcp_->connectTo(w_->listenPort()));
    tcp_->send(request(PacketKind::PasswordARequest, 1));
    const auto login = tcp_->take(PacketKind::PasswordAReply);
    QVERIFY(login && login->AltInfo == 'F');
    tcp_->send(request(PacketKind::StudioRegister, 1, PacketNone, 5));
    QVERIFY(tcp_->take(PacketKind::StudioStatusReply));
    QVERIFY(tcp_->take(PacketKind::NextCallPush));

    working_ = std::make_unique<ConsoleProcess>(bus_.childEnvironment());
    QVERIFY(working_->start({QStringLiteral("--group"), QStringLiteral("1")}));
    QVERIFY(working_->waitForLine("ADD true", 1, 30000));
    QVERIFY(working_->waitForCalls(12, 30000));
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 3);
}

void SilentConsoleTest::cleanupTestCase()
{
    silent_.reset();
    working_.reset();
    tcp_.reset();
    service_.reset();
    harness_.reset();
    pod_.reset();
}

Latency SilentConsoleTest::push(char letter)
{
    const qsizetype tcpBefore = tcp_->received().size();
    const qsizetype busBefore = working_->calls().size();
    const QByteArray state(1, letter);
    Latency latency;
    QElapsedTimer clock;
    clock.start();
    pod_->command("state 2 " + state);
    waitUntil(
        [&] {
            const QList<CommandPacket> &packets = tcp_->received();
            for (qsizetype k = tcpBefore; latency.tcpMs < 0 && k < packets.size(); ++k) {
                if (packets.at(k).kind() == PacketKind::LineStatusPush &&
                    packets.at(k).Buffer.mid(3, 1) == state)
                    latency.tcpMs = clock.elapsed();
            }
            // "ReturnCommand <status> 1"
            const QList<QByteArray> calls = working_->calls();
            for (qsizetype k = busBefore; latency.busMs < 0 && k < calls.size(); ++k) {
                if (calls.at(k).startsWith("ReturnCommand ") && calls.at(k).mid(17, 1) == state)
                    latency.busMs = clock.elapsed();
            }
            return latency.tcpMs >= 0 && latency.busMs >= 0;
        },
        GivenUpWithinMs);
    return latency;
}

QByteArray SilentConsoleTest::givenUpTrace() const
{
    QFile log(harness_->path(QStringLiteral("LHDebug.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return "no trace: " + log.errorString().toLocal8Bit();
    QList<QByteArray> lines;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (line.contains("are dropped") || line.contains("does not read"))
            lines << line.trimmed();
    }
    return lines.join(" / ");
}

int SilentConsoleTest::excusedTries(const QByteArray &name) const
{
    QFile log(harness_->path(QStringLiteral("LHDebug.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray &line : log.readAll().split('\n'))
        count += line.contains("A call to " + name + " went unanswered") ? 1 : 0;
    return count;
}

void SilentConsoleTest::othersArePushedAsWithoutIt()
{
    QStringList figures;
    const auto record = [&](const char *when, const Latency &latency) {
        figures << QStringLiteral("%1 tcp %2 bus %3")
                       .arg(QLatin1String(when))
                       .arg(latency.tcpMs)
                       .arg(latency.busMs);
        return latency.tcpMs >= 0 && latency.tcpMs <= PushBoundMs && latency.busMs >= 0 &&
               latency.busMs <= PushBoundMs;
    };
    const auto report = [&] { return figures.join(QStringLiteral("; ")).toLocal8Bit(); };
    char letter = 'R';
    const auto nextLetter = [&] { return letter = letter == 'R' ? 'N' : 'R'; };

    // All three answer.
    for (int k = 0; k < 3; ++k)
        QVERIFY2(record("answering", push(nextLetter())), report().constData());

    // It stops: every push is made to it first, fails after a second, and is tried again. It
    // is stopped once it has shown the last state and Linehub has its answer: a console that has
    // printed a call may not have sent its answer yet, and a call left unanswered would be tried
    // again. (A state that changed while a call was out to it was owed as the newest only, so it
    // may have been called fewer than three times.)
    QVERIFY(waitUntil(
        [&] {
            const QList<QByteArray> calls = silent_->calls();
            return !calls.isEmpty() && calls.last().startsWith("ReturnCommand ") &&
                   calls.last().mid(17, 1) == QByteArray(1, letter);
        },
        30000));
    const auto *object =
        dynamic_cast<const BusClientCallback *>(Model().studio(1)->Client_Collection.first().get());
    QVERIFY(object && object->service().toLatin1() == silent_->busName());
    QTRY_VERIFY_WITH_TIMEOUT(object->console()->idle(), 20000);
    silent_->clear();
    silent_->freeze();
    int whileRetried = 0;
    QElapsedTimer clock;
    clock.start();
    while (lostUserLines(*w_) == 0 && clock.elapsed() < GivenUpWithinMs) {
        QVERIFY2(record("silent", push(nextLetter())), report().constData());
        if (lostUserLines(*w_) == 0)
            ++whileRetried;
        QTest::qWait(500);
    }
    QVERIFY2(whileRetried >= 3, (report() + " | " + givenUpTrace()).constData());
    QTRY_COMPARE_WITH_TIMEOUT(lostUserLines(*w_), 1, GivenUpWithinMs);
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 2);

    // Given up, it is called no more.
    for (int k = 0; k < 3; ++k)
        QVERIFY2(record("given up", push(nextLetter())), report().constData());
    qInfo("push latency (ms): %s; %s", report().constData(), givenUpTrace().constData());

    // Let go on, it reads what came meanwhile: the line-status push it was tried with, eleven
    // times (each try with the newest state), and once more for each try Linehub made again
    // without counting while it was behind its own bus input (at most ten: the bound holds
    // whatever the load), nothing after it was given up, and Linehub's word that its
    // registration is gone; asked, Linehub says so.
    const int excused = excusedTries(silent_->busName());
    QVERIFY(excused >= 0 && excused <= 10);
    silent_->thaw();
    QVERIFY(silent_->waitForLine("SIGNAL RegistrationDropped", 1, 20000));
    QVERIFY(silent_->waitForCalls(11 + excused, 20000));
    const QList<QByteArray> tries = silent_->calls();
    QVERIFY2(tries.size() == 11 + excused,
             (QByteArray::number(excused) + " excused: " + tries.join('\n')).constData());
    for (const QByteArray &call : tries)
        QVERIFY2(call.startsWith("ReturnCommand "), call.constData());
    QCOMPARE(lostUserLines(*w_), 1);
    silent_->send("has 1");
    QVERIFY(silent_->waitForLine("HAS false", 1, 30000));
}

QTEST_MAIN(SilentConsoleTest)
#include "tst_push_silent.moc"
