// Handing bytes to a console's connection at once: straight to the network while nothing
// waits, queued behind what waits once the network takes no more, and always in order.
#include "server/service/sendnow.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

class SendNowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void sendsAtOnce();
    void queuesWhatTheNetworkDoesNotTakeAndKeepsTheOrder();
    void aClosedPeerIsFoundBySocket();

private:
    QTcpServer listener_;
    QTcpSocket peer_;                    // the console's end
    std::unique_ptr<QTcpSocket> server_; // the server's end
};

void SendNowTest::init()
{
    QVERIFY(listener_.listen(QHostAddress::LocalHost, 0));
    peer_.connectToHost(QHostAddress::LocalHost, listener_.serverPort());
    QVERIFY(peer_.waitForConnected(10000));
    QTRY_VERIFY_WITH_TIMEOUT(listener_.hasPendingConnections(), 10000);
    server_.reset(listener_.nextPendingConnection());
    server_->setParent(nullptr);
    QVERIFY(server_);
}

void SendNowTest::cleanup()
{
    server_.reset();
    peer_.abort();
    listener_.close();
}

void SendNowTest::sendsAtOnce()
{
    QVERIFY(SendNow(*server_, "first"));
    // Nothing was left to the socket: no pass of the event loop is needed to send it.
    QCOMPARE(server_->bytesToWrite(), 0);
    QVERIFY(SendNow(*server_, "second"));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += peer_.readAll()) == "firstsecond", 10000);
}

void SendNowTest::queuesWhatTheNetworkDoesNotTakeAndKeepsTheOrder()
{
    // A console that does not read: far more than the network holds is handed over.
    server_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    peer_.setReadBufferSize(1);
    QByteArray sent;
    for (int i = 0; i < 10000; ++i) {
        const QByteArray packet =
            QByteArray::number(i).rightJustified(5, '0') + QByteArray(95, 'x');
        QVERIFY(SendNow(*server_, packet));
        sent += packet;
    }
    QVERIFY(server_->bytesToWrite() > 0);
    // Once the console reads, everything arrives, in the order it was handed over.
    peer_.setReadBufferSize(0);
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += peer_.readAll()).size() >= sent.size(), 20000);
    QCOMPARE(got, sent);
    QTRY_COMPARE_WITH_TIMEOUT(server_->bytesToWrite(), 0, 10000);
}

void SendNowTest::aClosedPeerIsFoundBySocket()
{
    QSignalSpy closed(server_.get(), &QTcpSocket::disconnected);
    peer_.abort();
    // The failure is not reported here; the socket finds it as with any write, and says so.
    QTRY_VERIFY_WITH_TIMEOUT((SendNow(*server_, QByteArray(100, 'x')), !closed.isEmpty()), 10000);
}

QTEST_GUILESS_MAIN(SendNowTest)
#include "tst_sendnow.moc"
