// Linehub's bus name and other programs of the user. Linehub holds the name allowing no one to
// take it over; only its own handover of the name to a fresh connection allows that, for its
// time. A fresh connection that cannot have the name leaves it with the old one. Another
// program that comes to own the name is told to the operator, once, with its process, and told
// again when the name is Linehub's once more; so is a program that holds the name when Linehub
// starts.
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/support/linehubharness.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/service/bushealth.h"
#include "server/service/dbusservice.h"

#include "common/debugform.h"
#include "common/trace.h"
#include "platform/eventwait.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
const QString Name = QStringLiteral("Linehub.Server");
// RequestName's flags and answers.
constexpr char ReplaceExisting[] = "2";
constexpr char InQueue[] = "OWN 2";
} // namespace

class BusNameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void anotherProgramCannotTakeTheName();
    void aFreshConnectionThatCannotHaveTheNameLeavesItWithTheOld();
    void aTakenNameIsToldOnceAndAgainWhenItIsBack();
    void aNameHeldAtTheStartIsToldAndSoIsItsBecomingLinehubs();
    void aNamePassedToAnotherProgramIsToldWithItsNewHolder();

private:
    // The unique name of the connection that owns Linehub's name, empty when none does.
    QString owner();
    // How many times the operator log holds `text`.
    int told(const QString &text) const;
    static QString traced();
    void handOver();

    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<LinehubHarness> harness_;
    std::unique_ptr<BusService> service_;
    QString linehub_;
    int buses_ = 0;
    QString socket_;
    QTemporaryDir links_;
};

void BusNameTest::init()
{
    bus_ = std::make_unique<PrivateBus>();
    QVERIFY(bus_->start());
    harness_ = std::make_unique<LinehubHarness>();
    writeSeedConfig(harness_->path(QStringLiteral("StudioConfig.mdb")), simpleConfig());
    service_ = std::make_unique<BusService>();
    // Connections of a name of their own for every bus.
    ++buses_;
    const QDBusConnection connection = bus_->connect(QStringLiteral("linehub-%1").arg(buses_));
    // Linehub's fresh connections reach the bus by a link to its socket, which a test can take
    // away for a while.
    socket_ = bus_->address().mid(int(qstrlen("unix:path=")));
    QVERIFY(QFile::link(socket_, links_.filePath(QStringLiteral("bus"))));
    QVERIFY(service_->start(connection,
                            QStringLiteral("unix:path=") + links_.filePath(QStringLiteral("bus"))));
    linehub_ = connection.baseService();
    // In debug mode: the trace is kept.
    harness_->start({QStringLiteral("D")});
    QCOMPARE(owner(), linehub_);
}

void BusNameTest::cleanup()
{
    service_.reset();
    harness_.reset();
    bus_.reset();
    QFile::remove(links_.filePath(QStringLiteral("bus")));
}

QString BusNameTest::owner()
{
    QDBusConnection watching = bus_->connect(QStringLiteral("watching-%1").arg(buses_));
    const QDBusReply<QString> reply = watching.interface()->serviceOwner(Name);
    return reply.isValid() ? reply.value() : QString();
}

int BusNameTest::told(const QString &text) const
{
    return int(harness_->window()->Text1->toPlainText().count(text));
}

QString BusNameTest::traced()
{
    return DebugWindow() ? DebugWindow()->Text1->toPlainText() : QString();
}

void BusNameTest::handOver()
{
    // What Linehub does when its connection reads nothing while input waits.
    BusHealth *health = service_->findChild<BusHealth *>();
    QVERIFY(health);
    Q_EMIT health->stalled();
}

void BusNameTest::anotherProgramCannotTakeTheName()
{
    ConsoleProcess stranger(bus_->childEnvironment());
    QVERIFY(stranger.start());
    stranger.send(QByteArray("own ") + ReplaceExisting);
    QVERIFY(stranger.waitForLine(InQueue));
    QCOMPARE(owner(), linehub_);
    stranger.send("release");
    QVERIFY(stranger.waitForLine("RELEASED 1"));

    // A handover of Linehub's own takes the name over at once, from connection to connection.
    handOver();
    QVERIFY(waitUntil([&] { return !owner().isEmpty() && owner() != linehub_; }, 30000));
    const QString fresh = owner();
    QTest::qWait(500);
    QCOMPARE(owner(), fresh);
    // The fresh connection holds it allowing no one either.
    stranger.send(QByteArray("own ") + ReplaceExisting);
    QVERIFY(stranger.waitForLine(InQueue, 2));
    QCOMPARE(owner(), fresh);
    QCOMPARE(told(QStringLiteral("has been taken")), 0);
}

void BusNameTest::aFreshConnectionThatCannotHaveTheNameLeavesItWithTheOld()
{
    QVERIFY(bus_->denyOwning(Name));
    handOver();
    QVERIFY2(waitUntil([&] { return traced().contains(QStringLiteral("cannot own")); }, 30000),
             qPrintable(traced()));
    QCOMPARE(owner(), linehub_);
    // Once the name may be had, the next try has it.
    QVERIFY(bus_->denyOwning(QString()));
    QVERIFY(waitUntil([&] { return !owner().isEmpty() && owner() != linehub_; }, 30000));
    QCOMPARE(told(QStringLiteral("has been taken")), 0);
}

void BusNameTest::aTakenNameIsToldOnceAndAgainWhenItIsBack()
{
    ConsoleProcess stranger(bus_->childEnvironment());
    QVERIFY(stranger.start());
    // A handover whose fresh connection cannot be made for a while: the stalled connection
    // allows the name to be taken over meanwhile, and another program takes it.
    QVERIFY(QFile::remove(links_.filePath(QStringLiteral("bus"))));
    handOver();
    QVERIFY2(waitUntil(
                 [&] { return traced().contains(QStringLiteral("No fresh bus connection")); },
                 30000),
             qPrintable(traced()));
    stranger.send(QByteArray("own ") + ReplaceExisting);
    QVERIFY(stranger.waitForLine("OWN 1"));
    QCOMPARE(owner(), QString::fromLatin1(stranger.busName()));
    // Linehub's next fresh connection finds it taken and waits in its queue; the operator and
    // the trace are told which process took it.
    QVERIFY(QFile::link(socket_, links_.filePath(QStringLiteral("bus"))));
    const QString taken = QStringLiteral("Linehub.Server has been taken by another program, "
                                         "process %1 (connection %2)")
                              .arg(stranger.processId())
                              .arg(QString::fromLatin1(stranger.busName()));
    QVERIFY2(waitUntil([&] { return told(taken) == 1; }, 30000),
             qPrintable(harness_->window()->Text1->toPlainText()));
    QCOMPARE(traced().count(taken), 1);

    // It lets the name go: Linehub has it again at once, and says so.
    stranger.send("release");
    QVERIFY(stranger.waitForLine("RELEASED 1"));
    QVERIFY(waitUntil([&] { return told(QStringLiteral("is Linehub's again")) == 1; }, 30000));
    QVERIFY(!owner().isEmpty() && owner() != stranger.busName());
    // Each told once.
    QTest::qWait(1000);
    QCOMPARE(told(QStringLiteral("has been taken")), 1);
    QCOMPARE(told(QStringLiteral("is Linehub's again")), 1);
    QCOMPARE(traced().count(QStringLiteral("is Linehub's again")), 1);
}

void BusNameTest::aNameHeldAtTheStartIsToldAndSoIsItsBecomingLinehubs()
{
    // A program queued for the name while Linehub ran takes it the moment Linehub's service
    // ends; the next one starts without it.
    ConsoleProcess stranger(bus_->childEnvironment());
    QVERIFY(stranger.start());
    stranger.send("own 0");
    QVERIFY(stranger.waitForLine(InQueue));
    service_.reset();
    QVERIFY(waitUntil([&] { return owner() == QString::fromLatin1(stranger.busName()); }, 30000));

    service_ = std::make_unique<BusService>();
    const QDBusConnection next = bus_->connect(QStringLiteral("linehub-next-%1").arg(buses_));
    QVERIFY(!service_->start(next));
    const QString held = QStringLiteral("Linehub.Server is held by another program, process %1 "
                                        "(connection %2)")
                             .arg(stranger.processId())
                             .arg(QString::fromLatin1(stranger.busName()));
    QVERIFY2(waitUntil([&] { return told(held) == 1; }, 30000),
             qPrintable(harness_->window()->Text1->toPlainText() + traced()));

    // It lets the name go: Linehub has it at once, and says so.
    stranger.send("release");
    QVERIFY(stranger.waitForLine("RELEASED 1"));
    const QString now = QStringLiteral("Linehub.Server is Linehub's now");
    QVERIFY(waitUntil([&] { return told(now) == 1; }, 30000));
    QCOMPARE(owner(), next.baseService());
    QTest::qWait(1000);
    QCOMPARE(told(held), 1);
    QCOMPARE(told(now), 1);
    QCOMPARE(told(QStringLiteral("has been taken")), 0);
    QCOMPARE(told(QStringLiteral("is Linehub's again")), 0);
}

void BusNameTest::aNamePassedToAnotherProgramIsToldWithItsNewHolder()
{
    // A program that holds the name when Linehub starts, allowing it to be taken over, and
    // another that then takes it over while Linehub waits: the words name the new holder.
    ConsoleProcess first(bus_->childEnvironment());
    QVERIFY(first.start());
    first.send("own 1");
    QVERIFY(first.waitForLine(InQueue));
    service_.reset();
    QVERIFY(waitUntil([&] { return owner() == QString::fromLatin1(first.busName()); }, 30000));
    service_ = std::make_unique<BusService>();
    const QDBusConnection next = bus_->connect(QStringLiteral("linehub-next-%1").arg(buses_));
    QVERIFY(!service_->start(next));
    const QString held = QStringLiteral("Linehub.Server is held by another program, process %1 "
                                        "(connection %2)")
                             .arg(first.processId())
                             .arg(QString::fromLatin1(first.busName()));
    QVERIFY2(waitUntil([&] { return told(held) == 1; }, 30000),
             qPrintable(harness_->window()->Text1->toPlainText() + traced()));

    ConsoleProcess second(bus_->childEnvironment());
    QVERIFY(second.start());
    second.send(QByteArray("own ") + ReplaceExisting);
    QVERIFY(second.waitForLine("OWN 1"));
    const QString passed = QStringLiteral("Linehub.Server has passed to another program, process "
                                          "%1 (connection %2): consoles on the bus reach that "
                                          "program, not Linehub, until it lets the name go. To "
                                          "give it back to Linehub, end that program: Linehub "
                                          "takes the name at once.")
                               .arg(second.processId())
                               .arg(QString::fromLatin1(second.busName()));
    QVERIFY2(waitUntil([&] { return told(passed) == 1; }, 30000),
             qPrintable(harness_->window()->Text1->toPlainText() + traced()));
    QCOMPARE(told(held), 1);
}

QTEST_MAIN(BusNameTest)
#include "tst_busname.moc"
