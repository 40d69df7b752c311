// A console's connection and its way out: reading with a capped buffer, writing straight to
// the network while nothing waits and queued behind what waits once the network takes no
// more, always in order, failures found from the event loop, and never a write to a
// descriptor the connection has given up.
#include "server/service/consolelistener.h"
#include "server/service/consoleoutlet.h"
#include "server/service/consolesocket.h"

#include "platform/eventwait.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <sys/socket.h>

class ConsoleSocketTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void readsWhatArrives();
    void aFullReadBufferHoldsTheConsoleBack();
    void bytesReceivedStayReadableAfterTheConsoleWent();
    void writesAtOnceAndQueuesWhatTheNetworkDoesNotTake();
    void aFailedNetworkIsFoundFromTheEventLoop();
    void abortClosesAtOnce();

    void outletSendsAtOnce();
    void outletQueuesWhatTheNetworkDoesNotTakeAndKeepsTheOrder();
    void outletSendsNothingOnceTheConnectionIsClosed_data();
    void outletSendsNothingOnceTheConnectionIsClosed();
    void outletLetsADeletedConnectionGo();

private:
    // The console stops reading and the network holds little.
    void holdBack();

    ConsoleListener listener_;
    QTcpSocket peer_; // the console's end
    std::unique_ptr<ConsoleSocket> server_;
};

void ConsoleSocketTest::init()
{
    QVERIFY(listener_.listen(QHostAddress::LocalHost, 0));
    peer_.connectToHost(QHostAddress::LocalHost, listener_.serverPort());
    QVERIFY(peer_.waitForConnected(10000));
    QTRY_VERIFY_WITH_TIMEOUT(listener_.hasConnection(), 10000);
    server_ = std::make_unique<ConsoleSocket>(listener_.takeConnection());
    QVERIFY(server_->isConnected());
    QVERIFY(!listener_.hasConnection());
}

void ConsoleSocketTest::cleanup()
{
    server_.reset();
    peer_.abort();
    listener_.close();
}

void ConsoleSocketTest::holdBack()
{
    const int small = 4096;
    QCOMPARE(::setsockopt(server_->descriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    peer_.setReadBufferSize(1);
}

void ConsoleSocketTest::readsWhatArrives()
{
    QSignalSpy ready(server_.get(), &ConsoleSocket::readyRead);
    peer_.write("hello");
    QTRY_VERIFY_WITH_TIMEOUT(server_->bytesAvailable() == 5, 10000);
    QVERIFY(!ready.isEmpty());
    QCOMPARE(server_->read(3), QByteArray("hel"));
    QCOMPARE(server_->read(100), QByteArray("lo"));
    QCOMPARE(server_->bytesAvailable(), 0);
}

void ConsoleSocketTest::aFullReadBufferHoldsTheConsoleBack()
{
    server_->setReadBufferSize(1000);
    const QByteArray sent(300000, 'x');
    peer_.write(sent);
    QTRY_COMPARE_WITH_TIMEOUT(server_->bytesAvailable(), 1000, 10000);
    // Nothing more is taken until the bytes are read.
    QTest::qWait(50);
    QCOMPARE(server_->bytesAvailable(), 1000);
    QByteArray got;
    qint64 most = 0;
    QVERIFY(waitUntil(
        [&] {
            most = qMax(most, server_->bytesAvailable());
            got += server_->read(1000);
            return got.size() == sent.size();
        },
        20000));
    QCOMPARE(got, sent);
    QCOMPARE(most, 1000);
}

void ConsoleSocketTest::bytesReceivedStayReadableAfterTheConsoleWent()
{
    QSignalSpy gone(server_.get(), &ConsoleSocket::disconnected);
    server_->setReadBufferSize(4);
    peer_.write("first,second");
    QVERIFY(peer_.waitForBytesWritten(10000));
    peer_.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(server_->bytesAvailable(), 4, 10000);
    // The end is found only once everything before it has been read.
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += server_->read(4), !gone.isEmpty()), 10000);
    got += server_->read(100);
    QCOMPARE(got, QByteArray("first,second"));
    QVERIFY(!server_->isConnected());
    QCOMPARE(server_->descriptor(), -1);
    QVERIFY(!server_->write("late"));
}

void ConsoleSocketTest::writesAtOnceAndQueuesWhatTheNetworkDoesNotTake()
{
    QVERIFY(server_->write("first"));
    QCOMPARE(server_->bytesToWrite(), 0);
    // A console that does not read: far more than the network holds is handed over.
    holdBack();
    QByteArray sent = "first";
    for (int i = 0; i < 20000; ++i) {
        const QByteArray packet =
            QByteArray::number(i).rightJustified(5, '0') + QByteArray(95, 'x');
        QVERIFY(server_->write(packet));
        sent += packet;
    }
    QVERIFY(server_->bytesToWrite() > 0);
    QSignalSpy drained(server_.get(), &ConsoleSocket::bytesWritten);
    peer_.setReadBufferSize(0);
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += peer_.readAll()).size() >= sent.size(), 30000);
    QCOMPARE(got, sent);
    QTRY_VERIFY_WITH_TIMEOUT(!drained.isEmpty(), 10000);
    QCOMPARE(server_->bytesToWrite(), 0);
}

void ConsoleSocketTest::aFailedNetworkIsFoundFromTheEventLoop()
{
    QSignalSpy gone(server_.get(), &ConsoleSocket::disconnected);
    peer_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    peer_.abort();
    // Writes go on being accepted; the failure comes as a disconnection from the event loop.
    QTRY_VERIFY_WITH_TIMEOUT((server_->write(QByteArray(100, 'x')), !gone.isEmpty()), 10000);
    QVERIFY(!server_->isConnected());
    QVERIFY(!server_->errorString().isEmpty());
}

void ConsoleSocketTest::abortClosesAtOnce()
{
    QSignalSpy closing(server_.get(), &ConsoleSocket::closing);
    QSignalSpy gone(server_.get(), &ConsoleSocket::disconnected);
    peer_.write("unread");
    QTRY_VERIFY_WITH_TIMEOUT(server_->bytesAvailable() > 0, 10000);
    server_->abort();
    QCOMPARE(closing.count(), 1);
    QCOMPARE(server_->descriptor(), -1);
    QCOMPARE(server_->bytesAvailable(), 0);
    QVERIFY(!server_->write("after"));
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), QAbstractSocket::UnconnectedState, 10000);
    QCOMPARE(gone.count(), 0);
}

void ConsoleSocketTest::outletSendsAtOnce()
{
    ConsoleOutlet outlet;
    outlet.attach(server_.get());
    QVERIFY(outlet.connected());
    QVERIFY(outlet.send("first"));
    QCOMPARE(outlet.unsent(), 0);
    QVERIFY(outlet.send("second"));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += peer_.readAll()) == "firstsecond", 10000);
}

void ConsoleSocketTest::outletQueuesWhatTheNetworkDoesNotTakeAndKeepsTheOrder()
{
    ConsoleOutlet outlet;
    outlet.attach(server_.get());
    holdBack();
    QByteArray sent;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray packet =
            QByteArray::number(i).rightJustified(5, '0') + QByteArray(95, 'x');
        // Replies and pushes alike, none of them owed: every one is kept.
        QVERIFY(outlet.send(packet));
        sent += packet;
    }
    // What the connection holds and the whole packets that wait behind it.
    QVERIFY(server_->bytesToWrite() > 0);
    QCOMPARE(outlet.unsent(), server_->bytesToWrite() + qint64(outlet.waiting()) * 100);
    // Once the console reads, everything arrives in the order it was handed over, and packets
    // go straight out again once the connection has sent what it held.
    peer_.setReadBufferSize(0);
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += peer_.readAll()).size() >= sent.size(), 30000);
    QCOMPARE(got, sent);
    QTRY_COMPARE_WITH_TIMEOUT(server_->bytesToWrite(), 0, 10000);
    QVERIFY(outlet.send("after"));
    QCOMPARE(server_->bytesToWrite(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((got += peer_.readAll()).endsWith("after"), 10000);
    QCOMPARE(got, sent + "after");
}

void ConsoleSocketTest::outletSendsNothingOnceTheConnectionIsClosed_data()
{
    QTest::addColumn<bool>("byTheConsole");
    QTest::newRow("aborted") << false;
    QTest::newRow("closed by the console") << true;
}

void ConsoleSocketTest::outletSendsNothingOnceTheConnectionIsClosed()
{
    QFETCH(bool, byTheConsole);
    ConsoleOutlet outlet;
    outlet.attach(server_.get());
    QVERIFY(outlet.send("before"));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += peer_.readAll()) == "before", 10000);
    if (byTheConsole) {
        QSignalSpy gone(server_.get(), &ConsoleSocket::disconnected);
        peer_.disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(!gone.isEmpty(), 10000);
    } else {
        server_->abort();
    }
    // The descriptor given up may be handed to the next file opened; the outlet must never
    // write to it.
    ConsoleListener other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    QVERIFY(!outlet.connected());
    QVERIFY(!outlet.send("after"));
    QCOMPARE(outlet.unsent(), 0);
}

void ConsoleSocketTest::outletLetsADeletedConnectionGo()
{
    ConsoleOutlet outlet;
    outlet.attach(server_.get());
    server_.reset();
    QVERIFY(!outlet.connected());
    QVERIFY(outlet.socket() == nullptr);
    QVERIFY(!outlet.send("after"));
    QCOMPARE(outlet.unsent(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(peer_.state(), QAbstractSocket::UnconnectedState, 10000);
}

QTEST_GUILESS_MAIN(ConsoleSocketTest)
#include "tst_consolesocket.moc"
