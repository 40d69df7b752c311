// A console's way out: straight to the network while nothing waits, queued behind what waits
// once the network takes no more, always in order, and never to a descriptor the connection
// has given up.
#include "server/service/consoleoutlet.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

class ConsoleOutletTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void sendsAtOnce();
    void queuesWhatTheNetworkDoesNotTakeAndKeepsTheOrder();
    void aClosedPeerIsFoundBySocket();
    void nothingGoesOutOnceTheSocketIsClosed_data();
    void nothingGoesOutOnceTheSocketIsClosed();
    void aDeletedSocketIsLetGo();

private:
    QTcpServer listener_;
    QTcpSocket peer_;                    // the console's end
    std::unique_ptr<QTcpSocket> server_; // the server's end
};

void ConsoleOutletTest::init()
{
    QVERIFY(listener_.listen(QHostAddress::LocalHost, 0));
    peer_.connectToHost(QHostAddress::LocalHost, listener_.serverPort());
    QVERIFY(peer_.waitForConnected(10000));
    QTRY_VERIFY_WITH_TIMEOUT(listener_.hasPendingConnections(), 10000);
    server_.reset(listener_.nextPendingConnection());
    QVERIFY(server_);
    server_->setParent(nullptr);
}

void ConsoleOutletTest::cleanup()
{
    server_.reset();
    peer_.abort();
    listener_.close();
}

void ConsoleOutletTest::sendsAtOnce()
{
    ConsoleOutlet outlet;
    outlet.attach(server_.get());
    QVERIFY(outlet.connected());
    QVERIFY(outlet.send("first"));
    // Nothing was left to the socket: no pass of the event loop is needed to send it.
    QCOMPARE(server_->bytesToWrite(), 0);
    QCOMPARE(outlet.unsent(), 0);
    QVERIFY(outlet.send("second"));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += peer_.readAll()) == "firstsecond", 10000);
}

void ConsoleOutletTest::queuesWhatTheNetworkDoesNotTakeAndKeepsTheOrder()
{
    ConsoleOutlet outlet;
    outlet.attach(server_.get());
    // A console that does not read: far more than the network holds is handed over.
    server_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    peer_.setReadBufferSize(1);
    QByteArray sent;
    for (int i = 0; i < 10000; ++i) {
        const QByteArray packet =
            QByteArray::number(i).rightJustified(5, '0') + QByteArray(95, 'x');
        QVERIFY(outlet.send(packet));
        sent += packet;
    }
    QVERIFY(server_->bytesToWrite() > 0);
    QCOMPARE(outlet.unsent(), server_->bytesToWrite());
    // Once the console reads, everything arrives, in the order it was handed over, and
    // packets go straight out again once the socket has sent what it held.
    peer_.setReadBufferSize(0);
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += peer_.readAll()).size() >= sent.size(), 20000);
    QCOMPARE(got, sent);
    QTRY_COMPARE_WITH_TIMEOUT(server_->bytesToWrite(), 0, 10000);
    QVERIFY(outlet.send("after"));
    QCOMPARE(server_->bytesToWrite(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((got += peer_.readAll()).endsWith("after"), 10000);
    QCOMPARE(got, sent + "after");
}

void ConsoleOutletTest::aClosedPeerIsFoundBySocket()
{
    ConsoleOutlet outlet;
    outlet.attach(server_.get());
    QSignalSpy closed(server_.get(), &QTcpSocket::disconnected);
    peer_.abort();
    // The failure is not reported here; the socket finds it as with any write, and says so.
    QTRY_VERIFY_WITH_TIMEOUT((outlet.send(QByteArray(100, 'x')), !closed.isEmpty()), 10000);
    QVERIFY(!outlet.connected());
    QVERIFY(!outlet.send("late"));
}

void ConsoleOutletTest::nothingGoesOutOnceTheSocketIsClosed_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("abort") << 0;
    QTest::newRow("close") << 1;
    QTest::newRow("disconnectFromHost") << 2;
}

void ConsoleOutletTest::nothingGoesOutOnceTheSocketIsClosed()
{
    QFETCH(int, how);
    ConsoleOutlet outlet;
    outlet.attach(server_.get());
    QVERIFY(outlet.send("before"));
    if (how == 0)
        server_->abort();
    else if (how == 1)
        server_->close();
    else
        server_->disconnectFromHost();
    // The descriptor the socket gave up may be handed to the next file opened; the outlet
    // must never write to it.
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    QVERIFY(!outlet.connected());
    QVERIFY(!outlet.send("after"));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += peer_.readAll()) == "before" &&
                                 peer_.state() == QAbstractSocket::UnconnectedState,
                             10000);
    QCOMPARE(got, QByteArray("before"));
}

void ConsoleOutletTest::aDeletedSocketIsLetGo()
{
    ConsoleOutlet outlet;
    outlet.attach(server_.get());
    server_.reset();
    QVERIFY(!outlet.connected());
    QVERIFY(outlet.socket() == nullptr);
    QVERIFY(!outlet.send("after"));
    QCOMPARE(outlet.unsent(), 0);
}

QTEST_GUILESS_MAIN(ConsoleOutletTest)
#include "tst_consoleoutlet.moc"
