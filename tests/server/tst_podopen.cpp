// Opening the Pod ports at start-up and the query passes that follow: one server with an
// answering Pod, a silent Pod and a port that does not exist. Waits out the silent Pod's
// 10 seconds and a whole query pass, so the functions run in order on one start.
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"

#include "common/podprotocol.h"
#include "platform/eventwait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Q00 to Q29: a 30-line Pod's pass, from its first port to its last.
QList<QByteArray> fullPass()
{
    QList<QByteArray> queries;
    for (int port1 = 1; port1 <= 30; ++port1)
        queries << QueryMessage(port1);
    return queries;
}

QStringList logLines(const Linehub &w)
{
    return w.Text1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

class PodOpenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void startupExchangeIsLogged();
    void silentPodIsOpenedAndQueried();
    void missingPortIsNotOpened();
    void eachPodIsAskedForAllItsPortsThenTheTimerStops();
    void silentPodIsAskedAgainAndReadOnceItAnswers();
    void resynchronisationStartsAFullPass();

private:
    std::unique_ptr<PodsimProcess> answering_;
    std::unique_ptr<PodsimProcess> silent_;
    std::unique_ptr<LinehubHarness> harness_;
    Linehub *w_ = nullptr;
    QElapsedTimer clock_;
    qint64 startMs_ = 0;
};

void PodOpenTest::initTestCase()
{
    answering_ = std::make_unique<PodsimProcess>();
    silent_ = std::make_unique<PodsimProcess>();
    // 30-port Pods, so that the simulators answer every query of a pass.
    const QStringList type2{QStringLiteral("--type"), QStringLiteral("2")};
    const QString answeringPath = answering_->start(type2);
    const QString silentPath = silent_->start(type2 + QStringList{QStringLiteral("--silent")});
    QVERIFY(!answeringPath.isEmpty());
    QVERIFY(!silentPath.isEmpty());

    harness_ = std::make_unique<LinehubHarness>();
    qputenv("COM5", answeringPath.toLocal8Bit());
    qputenv("COM6", silentPath.toLocal8Bit());
    qputenv("COM7", harness_->path(QStringLiteral("no-such-port")).toLocal8Bit());

    SeedConfig config;
    config.lineCount = 30;
    QList<int> ports{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int p = 0; p < 3; ++p) {
        QList<int> lines;
        for (int k = 1; k <= 10; ++k)
            lines << p * 10 + k;
        config.pods << SeedPod{QStringLiteral("Pod %1").arg(p + 1), 5 + p, 2, lines};
        config.studios << SeedStudio{QStringLiteral("Studio %1").arg(p + 1), p + 1, ports};
    }
    writeSeedConfig(harness_->path(QStringLiteral("StudioConfig.mdb")), config);

    clock_.start();
    w_ = &harness_->start({QStringLiteral("D")});
    startMs_ = clock_.elapsed();
}

void PodOpenTest::cleanupTestCase()
{
    harness_.reset();
    answering_.reset();
    silent_.reset();
}

void PodOpenTest::startupExchangeIsLogged()
{
    QCOMPARE(answering_->received().value(0), QByteArray("M"));

    static const QRegularExpression opened(
        QStringLiteral("^Init Hybrid on Serial port COM 5 - \\d{1,2}:\\d\\d:\\d\\d [AP]M$"));
    QStringList podLines;
    for (const QString &line : logLines(*w_)) {
        if (line.startsWith(QLatin1String("Init Hybrid")) ||
            line.startsWith(QLatin1String("Phone Interface")) ||
            line.startsWith(QLatin1String("Could not open")))
            podLines << line;
    }
    QCOMPARE(podLines.size(), 4);
    QVERIFY2(opened.match(podLines.at(0)).hasMatch(), qPrintable(podLines.at(0)));
    QCOMPARE(podLines.at(1), QStringLiteral("Phone Interface # 2 Not Responding"));
    QVERIFY(podLines.at(2).startsWith(QLatin1String("Init Hybrid on Serial port COM 6 - ")));
    // The port number as ever, then the device behind it and the system's reason.
    QCOMPARE(podLines.at(3),
             QStringLiteral("Could not open Serial port COM 7 (%1: No such file or directory)")
                 .arg(harness_->path(QStringLiteral("no-such-port"))));
    QCOMPARE(w_->Grid1->item(1, 4)->text(), QStringLiteral("Yes"));

    // The exchange in the serial trace: "M" written, the whole reply read.
    QFile log(harness_->path(QStringLiteral("LHDebug.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray trace = log.readAll();
    QVERIFY(trace.contains("  PhoneBox0 *M*"));
    QVERIFY(trace.contains("  \t\t\tPhoneBox0 *Pod: Line monitor ON*"));
}

void PodOpenTest::silentPodIsOpenedAndQueried()
{
    QVERIFY2(startMs_ >= 10000, qPrintable(QString::number(startMs_)));
    QCOMPARE(silent_->received().value(0), QByteArray("M"));
    QCOMPARE(w_->Grid1->item(2, 4)->text(), QStringLiteral("Yes"));
    QVERIFY(w_->pods()->isOpen(1));
    // The Pod says nothing, yet it is asked like the others.
    QVERIFY(silent_->waitForReceived("Q29", 1, 60000));
    QCOMPARE(Model().pod(2)->Current_Status, InitialStatus(2));
}

void PodOpenTest::missingPortIsNotOpened()
{
    QCOMPARE(w_->Grid1->item(3, 4)->text(), QStringLiteral("No"));
    QVERIFY(!w_->pods()->isOpen(2));
    QFile log(harness_->path(QStringLiteral("LHDebug.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("Linehub_OpenPort Error - "));
}

void PodOpenTest::eachPodIsAskedForAllItsPortsThenTheTimerStops()
{
    QVERIFY(answering_->waitForReceived("Q29", 1, 60000));
    QVERIFY(silent_->waitForReceived("Q29", 1, 60000));
    // The silent Pod, opened some 10 s into the answering Pod's pass, has a pass of its own
    // from its first port: each is asked for its 30 ports, once each, port 00 first.
    QList<QByteArray> expected{"M"};
    expected << fullPass();
    QCOMPARE(answering_->received(), expected);
    QCOMPARE(silent_->received(), expected);

    // The passes are over: nothing more is asked, but for the silent Pod's start-up command.
    QTRY_VERIFY_WITH_TIMEOUT(!w_->pods()->QueryTimer->isActive(), 5000);
    waitUntil([] { return false; }, 2500);
    QCOMPARE(answering_->received(), expected);
    const QList<QByteArray> silentReceived = silent_->received();
    QCOMPARE(silentReceived.mid(0, expected.size()), expected);
    for (const QByteArray &asked : silentReceived.mid(expected.size()))
        QCOMPARE(asked, QByteArray("M"));

    // The port that could not be opened was never written to.
    QFile log(harness_->path(QStringLiteral("LHDebug.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray trace = log.readAll();
    QVERIFY(trace.contains("PhoneBox1 *Q29*"));
    QVERIFY(!trace.contains("PhoneBox2 *"));
}

void PodOpenTest::silentPodIsAskedAgainAndReadOnceItAnswers()
{
    PodPorts *pods = w_->pods();
    // Silent past its pass: its lines cannot be read now, and it is sent the start-up
    // command again.
    QTRY_COMPARE_WITH_TIMEOUT(pods->portKnown(1, 6), PodPorts::PortKnown::Unreadable, 30000);
    QVERIFY(silent_->waitForReceived("M", 2, 2 * PodPorts::SilentRetryMs + 30000));
    QCOMPARE(pods->portKnown(1, 6), PodPorts::PortKnown::Unreadable);
    answering_->clearReceived();

    // It answers again: told once, and every port read by a pass of its own, on the port as it
    // is open (no second start-up exchange).
    silent_->command("silent off");
    const auto told = [this] {
        return logLines(*w_).filter(QRegularExpression(QStringLiteral(
            "^Phone Interface # 2 Responding again - \\d{1,2}:\\d\\d:\\d\\d [AP]M$")));
    };
    QTRY_COMPARE_WITH_TIMEOUT(told().size(), 1, 2 * PodPorts::SilentRetryMs + 30000);
    const auto allRead = [pods] {
        for (int port1 = 1; port1 <= 30; ++port1) {
            if (pods->portKnown(1, port1) != PodPorts::PortKnown::Read)
                return false;
        }
        return true;
    };
    QVERIFY(waitUntil(allRead, 90000));
    QCOMPARE(logLines(*w_).filter(QStringLiteral("Init Hybrid on Serial port COM 6 - ")).size(), 1);
    QCOMPARE(told().size(), 1);

    // Read, it is asked nothing more; the answering Pod was asked nothing meanwhile.
    silent_->clearReceived();
    QTRY_VERIFY_WITH_TIMEOUT(!pods->QueryTimer->isActive(), 10000);
    waitUntil([] { return false; }, PodPorts::SilentRetryMs + 2000);
    QCOMPARE(silent_->received(), QList<QByteArray>());
    QCOMPARE(answering_->received(), QList<QByteArray>());
    QCOMPARE(Model().pod(2)->Current_Status, InitialStatus(2));
}

void PodOpenTest::resynchronisationStartsAFullPass()
{
    answering_->clearReceived();
    // Letters where the port digits belong: the port is resynchronised and asked again, from
    // its first port, since no pass of its runs.
    answering_->command("send F0A");
    QVERIFY(answering_->waitForReceived("Q01", 1, 15000));
    QCOMPARE(answering_->received().mid(0, 2), (QList<QByteArray>{"Q00", "Q01"}));
    QCOMPARE(Model().pod(1)->Current_Status, InitialStatus(2));
}

QTEST_MAIN(PodOpenTest)
#include "tst_podopen.moc"
