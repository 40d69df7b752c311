// The console under a server that sends what Linehub never would: flash messages longer than
// a push can carry, name lists far longer than a group or phone-set number can count, and the
// answer that the user has no studio group. Each time the console stays responsive (a line
// status sent afterwards reaches its row), keeps what it takes bounded, and asks nothing modal
// inside its receiver.
#include "common/commandpacket.h"
#include "common/trace.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/cbclientclass.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/loopback.h"

#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Long enough for a loaded machine, far shorter than the stalls these packets used to cause.
constexpr int Responsive = 5000;

// A packet as a server puts it on the wire, whatever the length of its Buffer.
QByteArray wire(PacketKind kind, const QByteArray &buffer, quint8 group = 1, quint8 line = 255)
{
    QByteArray out("\x04\x04", 2);
    out += char(quint8(kind));
    out += char(line);
    out += char(group);
    out += "\xff\xff\xff";
    out += char((buffer.size() >> 8) & 0xff);
    out += char(buffer.size() & 0xff);
    out += buffer;
    if (buffer.size() % 2)
        out += '\xff';
    out += "\x05\x05";
    return out;
}

QByteArray flash(qsizetype words)
{
    return QByteArray("0\x02") + "16777215\x02" + "Sam\x03" + QByteArray(words, 'x');
}

// `count` one-letter names, each ended by a character 3.
QByteArray names(int count)
{
    QByteArray out;
    out.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        out += char('a' + i % 26);
        out += '\x03';
    }
    return out;
}

bool traced(const ConsoleHarness &h, const QString &start)
{
    for (const QString &entry : h.traces()) {
        if (entry.startsWith(start))
            return true;
    }
    return false;
}

// The debug log's lines that hold `text` (the debug window empties itself past its limit, so
// the huge packets' dumps would take the traces with them).
bool logged(const QString &path, const QString &text)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return false;
    while (!log.atEnd()) {
        if (QString::fromLatin1(log.readLine()).contains(text))
            return true;
    }
    return false;
}

} // namespace

class LinkHostileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostilePackets_data();
    void hostilePackets();
    void longFlashMessageOverTheBus();
    void callerDataOfCodeZeroOnlyClearsTheRow();
};

void LinkHostileTest::hostilePackets_data()
{
    QTest::addColumn<QList<QByteArray>>("packets");
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QStringList>("traces");

    QTest::newRow("flash message past 32767 bytes")
        << QList<QByteArray>{wire(PacketKind::FlashMessagePush, flash(40000))}
        << QStringLiteral("flash")
        << QStringList{QStringLiteral("Cuebird_WinsTimer_Timer Error - A flash message of 40015 "
                                      "bytes, longer than 32767: packet dropped")};
    // Past what may wait without an end mark: the receiver drops it before any handler.
    QTest::newRow("flash message of 500,000 bytes")
        << QList<QByteArray>{wire(PacketKind::FlashMessagePush, flash(500000))}
        << QStringLiteral("flash")
        << QStringList{QStringLiteral("Cuebird_Winsock1_DataArrival Error - More than 65536 "
                                      "bytes without an end mark; dropped")};
    QTest::newRow("30,000 studio names, then 30,000 allowed ones")
        << QList<QByteArray>{wire(PacketKind::StudioNamesReply, names(30000)),
                             wire(PacketKind::AllowedGroupsReply, names(30000))}
        << QStringLiteral("names")
        << QStringList{QStringLiteral("Cuebird_WinsTimer_Timer Error - 29745 studio group names "
                                      "past the 255th left out"),
                       QStringLiteral("Cuebird_WinsTimer_Timer Error - 29745 allowed studio "
                                      "group names past the 255th left out")};
    QTest::newRow("30,000 phone sets")
        << QList<QByteArray>{wire(PacketKind::OrbitPhoneList, names(30000))}
        << QStringLiteral("phones")
        << QStringList{QStringLiteral("Cuebird_WinsTimer_Timer Error - 29745 phone set names "
                                      "past the 255th left out")};
    QTest::newRow("no valid studio group")
        << QList<QByteArray>{wire(PacketKind::FirstUnblockedReply, {}, 0)}
        << QStringLiteral("no group") << QStringList{};
}

void LinkHostileTest::hostilePackets()
{
    QFETCH(QList<QByteArray>, packets);
    QFETCH(QString, case_);
    QFETCH(QStringList, traces);

    ConsoleHarness h;
    Cuebird &w = h.start();
    h.recordTraces();
    const QString logPath = h.path(QStringLiteral("CUDebug.txt"));
    QVERIFY(OpenDebugLog(logPath));
    const auto closeLog = qScopeGuard([] { CloseDebugLog(); });
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = connectLoopback(w, server);
    QVERIFY(peer);
    w.WinsockMenu->setChecked(true);
    w.state().CurrentStudioGroup = 1;
    w.state().StudioPodType = 1;
    const QString lineBefore = w.Text1->text();

    for (const QByteArray &packet : std::as_const(packets))
        peer->write(packet);
    // A line status after them: row 0 set busy.
    QByteArray status = FreeLinesStatus;
    status[0] = 'B';
    peer->write(wire(PacketKind::LineStatusPush, status));
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(0)->caption(), QStringLiteral("Set Busy"), Responsive);
    CloseDebugLog();
    for (const QString &trace : std::as_const(traces))
        QVERIFY2(logged(logPath, trace), qPrintable(trace));

    if (case_ == QLatin1String("flash")) {
        QCOMPARE(w.Text1->text(), lineBefore);
    } else if (case_ == QLatin1String("names")) {
        QCOMPARE(w.StudioGr.size(), 255);
        QCOMPARE(w.displayOptionForm().MessageGroupSelector->listCount(), 255);
        QCOMPARE(w.StudioGr.at(254)->caption(), QString(QChar(u'a' + 254 % 26)));
        // Every caption is one of the allowed names.
        for (MenuItem *item : std::as_const(w.StudioGr))
            QVERIFY(item->isEnabled());
    } else if (case_ == QLatin1String("phones")) {
        QCOMPARE(w.OrbitPhone.size(), 255);
    } else if (case_ == QLatin1String("no group")) {
        // Told in the console's own window; nothing modal was asked inside the receiver.
        QVERIFY(w.messageBox());
        QCOMPARE(w.messageBox()->Label1->caption(),
                 QStringLiteral("Error Returning Valid Studio Group!"));
        QVERIFY(h.prompter().questions().isEmpty());
        QCOMPARE(w.state().CurrentStudioGroup, qint16(1));
    }
}

void LinkHostileTest::longFlashMessageOverTheBus()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    h.recordTraces();
    w.state().CurrentStudioGroup = 1;
    const QString lineBefore = w.Text1->text();
    w.clientCallback().ReturnMessageData("Sam\x03" + QByteArray(300000, 'x'), 1, 0, 0xFFFFFF);
    QCOMPARE(w.Text1->text(), lineBefore);
    QVERIFY(traced(h, QStringLiteral("CBClientClass_ReturnMessageData Error - A flash message of "
                                     "300004 bytes, longer than 32767: dropped")));
    // One that Linehub could send is shown.
    w.clientCallback().ReturnMessageData("Sam\x03" + QByteArray(32000, 'y'), 1, 0, 0xFFFFFF);
    QCOMPARE(w.Text1->text(), QString(32000, QLatin1Char('y')));
}

void LinkHostileTest::callerDataOfCodeZeroOnlyClearsTheRow()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    h.recordTraces();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = connectLoopback(w, server);
    QVERIFY(peer);
    w.state().StudioPodType = 1;
    const auto fill = [&](int row) {
        w.LineName(row)->setCaption(QStringLiteral("Ann"));
        w.LineCity(row)->setCaption(QStringLiteral("Springfield"));
        w.LineState(row)->setCaption(QStringLiteral("IL"));
    };
    fill(2);
    peer->write(wire(PacketKind::CallerDataPush, QByteArray(6, '\0'), 255, 2));
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(2)->caption(), QString(), Responsive);
    QCOMPARE(w.LineCity(2)->caption(), QString());
    // As an empty text: the other labels stay.
    QCOMPARE(w.LineState(2)->caption(), QStringLiteral("IL"));

    fill(4);
    w.clientCallback().ReturnCallerData(QByteArray(3, '\0'), 5, 1);
    QCOMPARE(w.LineName(4)->caption(), QString());
    QCOMPARE(w.LineState(4)->caption(), QStringLiteral("IL"));
    QVERIFY(h.traces().isEmpty());
}

QTEST_MAIN(LinkHostileTest)
#include "tst_linkhostile.moc"
