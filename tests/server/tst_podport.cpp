// A Pod's serial port on a pseudo-terminal: the receive event comes once the threshold's
// characters are waiting, also when they arrive in pieces and when some of them were left
// over from the report before.
#include "server/engine/podport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

class PodPortTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void eventOnceTheThresholdIsWaiting_data();
    void eventOnceTheThresholdIsWaiting();
    void startUpSetUpReadsEverything();
    void openFailureNamesTheDeviceAndReason_data();
    void openFailureNamesTheDeviceAndReason();

private:
    void pod(const QByteArray &bytes) const;

    int master_ = -1;
    std::unique_ptr<PodPort> port_;
};

void PodPortTest::init()
{
    // The Pod's end of a pseudo-terminal; the port opens the other end as serial port 7.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master_ >= 0);
    QVERIFY(grantpt(master_) == 0 && unlockpt(master_) == 0);
    qputenv("COM7", ptsname(master_));
    port_ = std::make_unique<PodPort>();
    port_->setPortNumber(7);
    QString error;
    QVERIFY2(port_->open(&error), qPrintable(error));
}

void PodPortTest::cleanup()
{
    port_.reset();
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void PodPortTest::pod(const QByteArray &bytes) const
{
    QCOMPARE(::write(master_, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
}

void PodPortTest::eventOnceTheThresholdIsWaiting_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QList<int>>("events"); // receive events in all once each piece is in
    QTest::addColumn<QByteArrayList>("reports");
    QTest::newRow("whole") << QByteArrayList{"N02"} << QList<int>{1} << QByteArrayList{"N02"};
    QTest::newRow("two, then one")
        << QByteArrayList{"N0", "2"} << QList<int>{0, 1} << QByteArrayList{"N02"};
    QTest::newRow("one at a time")
        << QByteArrayList{"N", "0", "2"} << QList<int>{0, 0, 1} << QByteArrayList{"N02"};
    // A character of the next report is left over after the first: two more complete it.
    QTest::newRow("four, then two")
        << QByteArrayList{"N02H", "03"} << QList<int>{1, 2} << QByteArrayList{"N02", "H03"};
    QTest::newRow("five, then one")
        << QByteArrayList{"N02H0", "3"} << QList<int>{1, 2} << QByteArrayList{"N02", "H03"};
}

void PodPortTest::eventOnceTheThresholdIsWaiting()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QList<int>, events);
    QFETCH(QByteArrayList, reports);
    port_->setReceiveThreshold(3);
    port_->setReadLimit(3);
    QByteArrayList read;
    int received = 0;
    connect(port_.get(), &PodPort::received, this, [&] {
        ++received;
        while (port_->bytesWaiting() >= 3)
            read << port_->read();
    });
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        pod(pieces.at(i));
        QTRY_COMPARE_WITH_TIMEOUT(received, events.at(i), 10000);
    }
    QCOMPARE(read, reports);
}

void PodPortTest::startUpSetUpReadsEverything()
{
    // No receive events; whatever arrived is read at once, however little.
    QSignalSpy received(port_.get(), &PodPort::received);
    pod("Po");
    QTRY_COMPARE_WITH_TIMEOUT(port_->bytesWaiting(), qint64(2), 10000);
    pod("d: Line monitor ON");
    QTRY_COMPARE_WITH_TIMEOUT(port_->bytesWaiting(), qint64(20), 10000);
    QCOMPARE(port_->read(), QByteArray("Pod: Line monitor ON"));
    QCOMPARE(received.count(), 0);
}

void PodPortTest::openFailureNamesTheDeviceAndReason_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("reason");
    const QString missing = QDir::temp().filePath(QStringLiteral("no-such-pod-port"));
    QTest::newRow("missing device") << missing << QStringLiteral("No such file or directory");
    QTest::newRow("a folder") << QDir::tempPath() << QStringLiteral("Is a directory");
}

void PodPortTest::openFailureNamesTheDeviceAndReason()
{
    QFETCH(QString, device);
    QFETCH(QString, reason);
    qputenv("COM8", device.toLocal8Bit());
    PodPort port;
    port.setPortNumber(8);
    QString error;
    QVERIFY(!port.open(&error));
    QCOMPARE(error, device + QStringLiteral(": ") + reason);
}

QTEST_GUILESS_MAIN(PodPortTest)
#include "tst_podport.moc"
